/*
 * Carries out three commands: dump reads a whole tag image into a file, restore writes such a file
 * back to a tag, and history lists audit records from the local trail or, with --central, from the
 * database. Dump and restore check their file option before creating a ReaderSession, then unlock
 * expert mode, connect and identify the tag before their command runs, and report through
 * reportResult. History opens no reader. Each command returns its exit code.
 */
#include "cli/cli_commands.h"
#include "cli/expert_access.h"
#include "cli/db_command.h"
#include "cli/result_report.h"

#include "safety/audit_trail.h"
#include "commands/tag_image_commands.h"
#include "xml/dashboard_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::cli {

namespace {

// The file of the command's one file option, which it needs.
QString fileOption(const CommandLine& line, const QString& option)
{
    // Refuses any positional argument, as well as a missing or empty path.
    line.refuseArgumentsBeyond(0);
    const QString path = line.value(option);
    if (path.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("this command needs --%1 FILE.json").arg(option)};
    return path;
}

// A time of --since or --until: ISO 8601, a date alone meaning its start; without a zone, UTC.
QDateTime historyTimeOf(const QString& option, const QString& text)
{
    // A full ISO time is tried first, then a bare date taken as its start in UTC. A time without a
    // zone is relabelled as UTC, not converted from local time, so 2026-12-17T08:00:00 means 08:00
    // UTC.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid())
            time = date.startOfDay(Qt::UTC);
    if (!time.isValid())
        throw CliFailure{exitUsage,
                         QStringLiteral("%1 needs a time such as 2026-12-17 or 2026-12-17T08:00:00Z, not '%2'").arg(option, text)};
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toUTC();
}

QString oldValueText(const AuditRecord& record)
{
    // A record without an old value shows "-" so that each history line keeps the same number of
    // fields.
    return record.oldValue.value_or(QStringLiteral("-"));
}

} // namespace

int runDump(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const ExpertOptions expert = ExpertOptions::of(line);
    const QString output = fileOption(line, QStringLiteral("output"));
    refuseTraceOnto(global.tracePath, output, QStringLiteral("--output"));
    // The output target is checked before the reader is opened, so a bad path costs no read.
    if (const QString fault = exportTargetFault(output); !fault.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("--output %1: %2; nothing was read").arg(output, fault)};
    ReaderSession session(global);
    unlockExpertMode(expert);
    session.connect();
    session.identify();
    TagImage image;
    // reportResult names on stderr whatever was not achieved; dumpTagCommand fills image.
    const int exitCode = reportResult(dumpTagCommand(session.context(), image));
    // A file holds only a whole image: a missing range would later pass for one the tag lacks.
    if (exitCode != exitOk) {
        printError(QStringLiteral("%1 was not written: not every byte was read").arg(output));
        return session.exitCode(exitCode);
    }
    QString error;
    if (!saveTagImage(image, output, &error))
        throw CliFailure{exitReaderError, error};
    if (line.isSet(QStringLiteral("json")))
        printOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("uid"), image.uid},
                                                             {QStringLiteral("file"), escapeControlChars(output)}})
                                       .toJson(QJsonDocument::Compact)));
    else
        printOut(QStringLiteral("DONE: the image of tag %1 is in %2").arg(image.uid, output));
    return session.exitCode(exitOk);
}

int runRestore(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const ExpertOptions expert = ExpertOptions::of(line);
    const bool anyTag = line.isSet(QStringLiteral("any-tag"));
    const QString input = fileOption(line, QStringLiteral("input"));
    refuseTraceOnto(global.tracePath, input, QStringLiteral("--input"));
    QString error;
    const std::optional<TagImage> image = loadTagImage(input, &error);
    if (!image)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1").arg(error)};
    ReaderSession session(global);
    unlockExpertMode(expert);
    session.connect();
    session.identify();
    // Without --any-tag, the write is guarded against a tag other than the image's, and
    // refuseOtherTag then ends the run with exit 3.
    session.op().setOtherTagAllowed(anyTag);
    CommandResult result = restoreTagCommand(session.context(), *image);
    refuseOtherTag(result, image->uid);
    if (image->counterCL || image->counterNS)
        printWarning(QStringLiteral("counters are not restored: a counter can only be reset"));
    const int exitCode = session.exitCode(reportResult(result));
    // The JSON line or "VERIFY OK" is printed only when the combined exit code is exitOk.
    if (exitCode == exitOk && line.isSet(QStringLiteral("json")))
        printOut(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("uid"), image->uid}, {QStringLiteral("verified"), true}})
                .toJson(QJsonDocument::Compact)));
    else if (exitCode == exitOk)
        printOut(QStringLiteral("VERIFY OK"));
    return exitCode;
}

int runHistory(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    HistoryFilter filter;
    filter.uid = line.value(QStringLiteral("uid"));
    filter.station = line.value(QStringLiteral("station"));
    filter.parameter = line.value(QStringLiteral("parameter"));
    if (line.isSet(QStringLiteral("since")))
        filter.since = historyTimeOf(QStringLiteral("--since"), line.value(QStringLiteral("since")));
    if (line.isSet(QStringLiteral("until")))
        filter.until = historyTimeOf(QStringLiteral("--until"), line.value(QStringLiteral("until")));
    const bool json = line.isSet(QStringLiteral("json"));
    AuditHistory history;
    // --central passes the whole filter to readCentralTrail. The local trail is read by uid alone,
    // and the other criteria are applied here through matches().
    if (line.isSet(QStringLiteral("central"))) {
        history = readCentralTrail(line.global(), filter);
    } else {
        history = readAuditHistory(filter.uid);
        history.records.removeIf([&](const AuditRecord& record) { return !filter.matches(record); });
    }
    if (json) {
        QJsonArray records;
        for (const AuditRecord& record : history.records)
            records.append(QJsonDocument::fromJson(auditRecordToJson(record)).object());
        printOut(QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
    } else {
        for (const AuditRecord& record : history.records)
            printFields({record.time.toString(Qt::ISODateWithMs), record.user + QLatin1Char('@') + record.host, record.uid,
                         record.command, record.parameter, oldValueText(record), record.newValue, record.outcome,
                         record.backup});
    }
    for (const QString& problem : history.problems)
        printError(problem);
    // Problems reading the trail give a reader-error exit, even though the records found are still
    // printed.
    return history.problems.isEmpty() ? exitOk : exitReaderError;
}

} // namespace korvane::cli
