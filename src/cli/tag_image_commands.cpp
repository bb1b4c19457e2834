#include "cli/cli_commands.h"
#include "cli/expert_access.h"
#include "cli/db_command.h"
#include "cli/result_report.h"

#include "operations/audit_trail.h"
#include "operations/tag_image_commands.h"
#include "xml/dashboard_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::cli {

namespace {

// The value of option, the only option besides --expert and --password-stdin.
QString takeFileOption(ArgumentList& args, const QString& option, ExpertOptions& expert, bool* anyTag = nullptr)
{
    QString path;
    while (!args.atEnd()) {
        if (expert.take(args))
            continue;
        const QString word = args.take();
        if (word == option)
            path = args.takeValue(word);
        else if (anyTag && word == QLatin1String("--any-tag"))
            *anyTag = true;
        else
            throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(word)};
    }
    if (path.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("this command needs %1 FILE.json").arg(option)};
    return path;
}

// A time of --since or --until: ISO 8601, a date alone meaning its start; without a zone, UTC.
QDateTime historyTimeOf(const QString& option, const QString& text)
{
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
    return record.oldValue.value_or(QStringLiteral("-"));
}

} // namespace

int runDump(const GlobalOptions& global, ArgumentList& args)
{
    ExpertOptions expert;
    const QString output = takeFileOption(args, QStringLiteral("--output"), expert);
    refuseTraceOnto(global.tracePath, output, QStringLiteral("--output"));
    if (const QString fault = exportTargetFault(output); !fault.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("--output %1: %2; nothing was read").arg(output, fault)};
    ReaderSession session(global);
    unlockExpertMode(expert);
    session.connect();
    session.identify();
    TagImage image;
    const int exitCode = reportResult(dumpTagCommand(session.context(), image));
    // A file holds only a whole image: a missing range would later pass for one the tag lacks.
    if (exitCode != exitOk) {
        printError(QStringLiteral("%1 was not written: not every byte was read").arg(output));
        return exitCode;
    }
    QString error;
    if (!saveTagImage(image, output, &error))
        throw CliFailure{exitReaderError, error};
    printOut(QStringLiteral("DONE: the image of tag %1 is in %2").arg(image.uid, output));
    return session.exitCode(exitOk);
}

int runRestore(const GlobalOptions& global, ArgumentList& args)
{
    ExpertOptions expert;
    bool anyTag = false;
    const QString input = takeFileOption(args, QStringLiteral("--input"), expert, &anyTag);
    refuseTraceOnto(global.tracePath, input, QStringLiteral("--input"));
    QString error;
    const std::optional<TagImage> image = loadTagImage(input, &error);
    if (!image)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1").arg(error)};
    ReaderSession session(global);
    unlockExpertMode(expert);
    session.connect();
    session.identify();
    session.op().setOtherTagAllowed(anyTag);
    CommandResult result = restoreTagCommand(session.context(), *image);
    refuseOtherTag(result, image->uid);
    if (image->counterCL || image->counterNS)
        printWarning(QStringLiteral("counters are not restored: a counter can only be reset"));
    const int exitCode = session.exitCode(reportResult(result));
    if (exitCode == exitOk)
        printOut(QStringLiteral("VERIFY OK"));
    return exitCode;
}

int runHistory(const GlobalOptions& global, ArgumentList& args)
{
    HistoryFilter filter;
    bool json = false;
    bool central = false;
    while (!args.atEnd()) {
        const QString word = args.take();
        if (word == QLatin1String("--uid"))
            filter.uid = args.takeValue(word);
        else if (word == QLatin1String("--station"))
            filter.station = args.takeValue(word);
        else if (word == QLatin1String("--parameter"))
            filter.parameter = args.takeValue(word);
        else if (word == QLatin1String("--since"))
            filter.since = historyTimeOf(word, args.takeValue(word));
        else if (word == QLatin1String("--until"))
            filter.until = historyTimeOf(word, args.takeValue(word));
        else if (word == QLatin1String("--central"))
            central = true;
        else if (word == QLatin1String("--json"))
            json = true;
        else
            throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(word)};
    }
    AuditHistory history;
    if (central) {
        history = readCentralTrail(global, filter);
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
    return history.problems.isEmpty() ? exitOk : exitReaderError;
}

} // namespace korvane::cli
