/*
 * Runs the db subcommands and the database helpers that other commands call. Every connection
 * starts from chooseDatabase. connectDatabase turns a missing string into a usage failure and a
 * PlantError into a CliFailure through failureOf; each subcommand wraps its own server calls the
 * same way. Audit records that wait locally are sent on demand by runSync. They are also sent by
 * uploadAfterCommand after the commands that addsAuditRecords names, with a short timeout and only
 * warnings when the send fails.
 */
#include "cli/db_command.h"
#include "access/settings.h"

#include "cli/terminal_output.h"
#include "plant/plant_error.h"
#include "safety/audit_trail.h"
#include "plant/audit_upload.h"
#include "plant/central_template.h"
#include "plant/conninfo.h"
#include "plant/plant_schema.h"
#include "plant/serial_pool.h"
#include "xml/dashboard_xml.h"

#include <QFile>

namespace korvane::cli {

namespace {

// A short wait after a command: a server that does not answer delays the tool's end this long
// at most.
constexpr int kAfterCommandTimeoutS = 3;

// Setting errors become a usage failure (exit 2); every other PlantError becomes a reader error.
// The message is the error's own text in both cases.
CliFailure failureOf(const PlantError& error)
{
    return CliFailure{error.kind() == PlantError::Kind::Setting ? exitUsage : exitReaderError, error.text()};
}


// Example: 1 gives "1 audit record waits" and 3 gives "3 audit records wait". Zero also takes the
// plural form.
QString waitingText(qint64 waiting)
{
    return waiting == 1 ? QStringLiteral("1 audit record waits") : QStringLiteral("%1 audit records wait").arg(waiting);
}

int runInit(const GlobalOptions& global)
{
    // Connected with needSchema false, so an empty or older schema is not refused before
    // migrateSchema can bring it up. An empty list of applied versions means nothing was needed.
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global, false);
    try {
        const QList<int> applied = migrateSchema(*connection);
        if (applied.isEmpty())
            printOut(QStringLiteral("the schema is up to date (version %1)").arg(currentSchemaVersion()));
        for (const int version : applied)
            printOut(QStringLiteral("schema version %1 applied").arg(version));
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
    return exitOk;
}

int runStatus(const GlobalOptions& global)
{
    // Station and waiting count are local, so they are printed before connecting and appear even
    // when the server cannot be reached.
    const qint64 waiting = waitingRecordCount();
    printFields({QStringLiteral("station"), stationIdSetting()});
    printFields({QStringLiteral("waiting"), QString::number(waiting)});
    // The schema is not required at connect time, so its version is still printed. requireSchema
    // runs last, so a mismatch fails only after every field is shown.
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global, false);
    try {
        const int version = schemaVersion(*connection);
        printFields({QStringLiteral("server"), connection->serverName()});
        printFields({QStringLiteral("schema"), QString::number(version)});
        requireSchema(*connection);
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
    return exitOk;
}

int runSync(const GlobalOptions& global)
{
    std::unique_ptr<PlantConnection> connection;
    try {
        connection = connectDatabase(global);
    } catch (const CliFailure& failure) {
        // Usage failures (no string, or an unusable one) pass unchanged. A failed connection gets
        // the count appended, e.g. "connection refused; 2 audit records wait to be sent".
        if (failure.code == exitUsage)
            throw;
        throw CliFailure{failure.code,
                         QStringLiteral("%1; %2 to be sent").arg(failure.message, waitingText(waitingRecordCount()))};
    }
    try {
        const UploadResult result = uploadWaitingRecords(*connection);
        for (const QString& line : result.skipped)
            printWarning(line);
        // Lines for skipped records are already printed. When another program is sending, the run
        // ends with the reader-error code and does not report success.
        if (result.busy) {
            printWarning(QStringLiteral("another program of this user is sending the records: %1")
                             .arg(waitingText(result.waiting)));
            return exitReaderError;
        }
        printOut(QStringLiteral("%1 audit records sent, %2 waiting").arg(result.sent).arg(result.waiting));
    } catch (const PlantError& error) {
        throw CliFailure{exitReaderError,
                         QStringLiteral("%1; %2 to be sent").arg(error.text(), waitingText(waitingRecordCount()))};
    }
    return exitOk;
}

qint64 startOf(const QString& text)
{
    bool ok = false;
    const qint64 start = text.toLongLong(&ok);
    // This is the largest start accepted. Text such as "", "-1", "12a" or "1000000000000000000"
    // fails toLongLong or the range test and becomes a usage failure.
    constexpr qint64 kMaxStart = 999999999999999999;
    if (!ok || start < 0 || start > kMaxStart)
        throw CliFailure{exitUsage, QStringLiteral("--start needs a whole number from 0 to %1, not '%2'")
                                        .arg(QString::number(kMaxStart), text)};
    return start;
}

QString poolNameOf(const QString& name)
{
    // A name of only whitespace is refused, but an accepted name is returned untrimmed. The length
    // counts QString UTF-16 units.
    if (name.trimmed().isEmpty() || name.size() > 100)
        throw CliFailure{exitUsage, QStringLiteral("a pool or template name needs 1 to 100 characters")};
    return name;
}

// The words after "db SUBJECT ACTION" (db pool create NAME): exactly count of them, else a usage
// failure, usage for another action and missing for too few words.
QStringList actionWords(const CommandLine& line, const QString& action, int count, const QString& usage,
                        const QString& missing)
{
    // words[0] is the subject word. Example: for "pool create NAME", value(1) is "create", the
    // size 3 is at least 2+1, and ["NAME"] is returned. value(1) is empty when absent, so a bare
    // "db pool" gets the usage text.
    const QStringList words = line.arguments();
    if (words.value(1) != action)
        throw CliFailure{exitUsage, usage};
    if (words.size() < 2 + count)
        throw CliFailure{exitUsage, missing};
    line.refuseArgumentsBeyond(2 + count);
    return words.mid(2);
}

int runPool(const CommandLine& line)
{
    const QStringList words = actionWords(line, QStringLiteral("create"), 1,
                                          QStringLiteral("db pool needs: create NAME --start N"),
                                          QStringLiteral("db pool create needs a NAME"));
    const QString name = poolNameOf(words[0]);
    if (!line.isSet(QStringLiteral("start")))
        throw CliFailure{exitUsage, QStringLiteral("db pool create needs --start N")};
    // startOf throws on bad text, so the optional always holds a value here.
    const std::optional<qint64> start = startOf(line.value(QStringLiteral("start")));
    const GlobalOptions& global = line.global();
    // The name and start are checked before connecting, so a usage error never reaches the server.
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    try {
        createSerialPool(*connection, name, *start);
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
    printOut(QStringLiteral("serial pool %1 created: its first serial is %2").arg(name).arg(*start));
    return exitOk;
}

int runSerials(const CommandLine& line)
{
    // Only the subject word is allowed; the pool comes from --pool.
    line.refuseArgumentsBeyond(1);
    const QString pool = line.value(QStringLiteral("pool"));
    if (pool.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("db serials needs --pool NAME")};
    const GlobalOptions& global = line.global();
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    try {
        // Each serial is printed as one line of six fields, with the taken time in ISO form with
        // milliseconds.
        for (const SerialEntry& entry : listSerials(*connection, pool))
            printFields({QString::number(entry.serial), entry.state, entry.uid, entry.station,
                         entry.taken.toString(Qt::ISODateWithMs), entry.reason});
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
    return exitOk;
}

int runTemplate(const CommandLine& line)
{
    const QStringList words = actionWords(line, QStringLiteral("put"), 2,
                                          QStringLiteral("db template needs: put NAME FILE"),
                                          QStringLiteral("db template put needs NAME and FILE"));
    const QString name = poolNameOf(words[0]);
    const QString path = words[1];
    const GlobalOptions& global = line.global();
    // The file is read and checked before connecting. checkDashboardFile reads it again by path,
    // while the stored bytes are the ones read here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliFailure{exitInvalidInput, QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString())};
    const QByteArray content = file.readAll();
    // Checked as write --input checks a file: an invalid one is refused with every invalid field.
    if (const QStringList problems = checkDashboardFile(path); !problems.isEmpty())
        throw CliFailure{exitInvalidInput, QStringLiteral("not stored, invalid file %1:").arg(path), problems};
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    try {
        // The station setting goes with the template. The label and hash printed are the ones
        // returned from putCentralTemplate.
        const CentralTemplate stored = putCentralTemplate(*connection, name, content, stationIdSetting());
        printOut(QStringLiteral("template %1 stored, SHA-256 %2").arg(stored.label(), stored.sha256));
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
    return exitOk;
}

} // namespace

bool databaseChosen(const GlobalOptions& global)
{
    // chooseDatabase is asked afresh on each call; nothing is cached.
    return !chooseDatabase(global.database).conninfo.isEmpty();
}

QString databaseConninfo(const GlobalOptions& global)
{
    return chooseDatabase(global.database).conninfo;
}

void checkDatabaseSetting(const GlobalOptions& global)
{
    const DatabaseChoice choice = chooseDatabase(global.database);
    // No database set is not an error here; only a set but unusable string is refused.
    if (choice.conninfo.isEmpty())
        return;
    if (const QString problem = conninfoProblem(choice.conninfo); !problem.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("%1: %2").arg(choice.source, problem)};
}

std::unique_ptr<PlantConnection> connectDatabase(const GlobalOptions& global, bool needSchema)
{
    const DatabaseChoice choice = chooseDatabase(global.database);
    if (choice.conninfo.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("no database is set: give --db CONNINFO, KORVANE_DB or the "
                                                   "database setting")};
    try {
        // Both the constructor and requireSchema may throw PlantError, and both become CliFailure
        // through failureOf.
        auto connection = std::make_unique<PlantConnection>(choice.conninfo);
        if (needSchema)
            requireSchema(*connection);
        return connection;
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
}

int runDb(const CommandLine& line)
{
    const QString command = line.arguments().value(0);
    if (command.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("db needs a command: init, status, sync, pool, serials or template")};
    // pool, template and serials check their own argument counts. Every other subcommand refuses
    // anything after its own word.
    if (command != QLatin1String("pool") && command != QLatin1String("template") && command != QLatin1String("serials"))
        line.refuseArgumentsBeyond(1);
    if (command == QLatin1String("init"))
        return runInit(line.global());
    if (command == QLatin1String("status"))
        return runStatus(line.global());
    if (command == QLatin1String("sync"))
        return runSync(line.global());
    if (command == QLatin1String("pool"))
        return runPool(line);
    if (command == QLatin1String("serials"))
        return runSerials(line);
    if (command == QLatin1String("template"))
        return runTemplate(line);
    throw CliFailure{exitUsage, QStringLiteral("unknown db command %1 (try db --help)").arg(command)};
}

bool addsAuditRecords(const QString& command)
{
    return command == QLatin1String("write") || command == QLatin1String("restore") || command == QLatin1String("station");
}

void uploadAfterCommand(const GlobalOptions& global)
{
    const DatabaseChoice choice = chooseDatabase(global.database);
    // The upload is skipped quietly when no database is set, the string is unusable or nothing
    // waits, so runs without a database never try to connect.
    if (choice.conninfo.isEmpty() || !conninfoProblem(choice.conninfo).isEmpty() || waitingRecordCount() == 0)
        return;
    try {
        // The timeout bounds how long an unanswering server delays the end of the tool.
        PlantConnection connection(choice.conninfo, kAfterCommandTimeoutS);
        requireSchema(connection);
        const UploadResult result = uploadWaitingRecords(connection);
        for (const QString& line : result.skipped)
            printWarning(line);
        // Nothing is said when busy, since another program is sending the records.
        if (result.waiting > 0 && !result.busy)
            printWarning(QStringLiteral("%1 to be sent to the database").arg(waitingText(result.waiting)));
    } catch (const PlantError& error) {
        // The failure is caught and turned into a warning, so the command's own exit code stands.
        printWarning(QStringLiteral("%1 to be sent to the database (%2); they go with the next command or db sync")
                         .arg(waitingText(waitingRecordCount()), error.text()));
    }
}

AuditHistory readCentralTrail(const GlobalOptions& global, const HistoryFilter& filter)
{
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    try {
        return readCentralHistory(*connection, filter);
    } catch (const PlantError& error) {
        throw failureOf(error);
    }
}

} // namespace korvane::cli
