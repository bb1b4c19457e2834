/*
 * Runs the station command. It parses and cross-checks the options, may fetch a central template
 * into a temporary file and check a serial pool, builds a checked StationSetup, then opens the
 * reader and runs a Station that reports each finished tag through TagLines. Every refusal up to
 * session.connect() happens before the reader is opened. With a database, audit records are
 * uploaded in the background after each tag and once more at the end, and the outcomes of taken
 * serial numbers are flushed to the pool. Standard output gets one line, or one compact JSON
 * object, per tag and a summary; warnings and errors go to stderr.
 */
#include "cli/cli_commands.h"
#include "cli/dashboard_input.h"
#include "cli/db_command.h"
#include "cli/expert_access.h"
#include "cli/standard_input.h"

#include "access/settings.h"
#include "plant/audit_upload.h"
#include "plant/background_upload.h"
#include "plant/central_serials.h"
#include "plant/central_template.h"
#include "plant/serial_pool.h"
#include "reader/serial_ports.h"
#include "safety/audit_trail.h"
#include "station/station.h"
#include "station/station_request.h"
#include "station/station_report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

namespace korvane::cli {

namespace {

// Options as parsed. An empty string or an unset optional means the option was not given, and
// parseStationOptions relies on that to check which combinations are allowed.
struct StationOptions {
    QString inputPath;
    QString templateName;
    QString serialCode;
    std::optional<qint64> serialStart;
    QString serialPool;
    QString valuesPath;
    QChar delimiter = QLatin1Char(',');
    std::optional<int> count;
    int maxFailures = 3;
    bool overwrite = false;
    bool round = false;
    bool json = false;
    ExpertOptions expert;
};

// A whole number from minimum up, else a usage failure naming the option.
qint64 numberOf(const QString& option, const QString& text, qint64 minimum, qint64 maximum)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Text that is not a whole number, or does not fit qint64, leaves ok false and fails the same
    // way as a value outside minimum to maximum; for example --count 0 with minimum 1 is refused.
    if (!ok || number < minimum || number > maximum)
        throw CliFailure{exitUsage, QStringLiteral("%1 needs a whole number from %2 to %3, not '%4'")
                                        .arg(option, QString::number(minimum), QString::number(maximum), text)};
    return number;
}

StationOptions parseStationOptions(const CommandLine& line)
{
    // The station takes options only, so any positional argument is refused.
    line.refuseArgumentsBeyond(0);
    StationOptions options;
    // The cap for count and max-failures keeps the later int() casts in range, since 1000000000
    // fits an int.
    constexpr qint64 kMaxCount = 1000000000;
    // Far from the end of qint64, so that counting up never overflows.
    constexpr qint64 kMaxSerialStart = 999999999999999999;
    // Yields nullopt when the option is absent and a checked number otherwise, so an absent option
    // keeps its default and a bad one fails with its --name in the message.
    const auto numberOption = [&](const char* name, qint64 minimum, qint64 maximum) -> std::optional<qint64> {
        const QString option = QLatin1String(name);
        if (!line.isSet(option))
            return std::nullopt;
        return numberOf(QStringLiteral("--") + option, line.value(option), minimum, maximum);
    };
    options.expert = ExpertOptions::of(line);
    options.inputPath = line.value(QStringLiteral("input"));
    options.templateName = line.value(QStringLiteral("template"));
    options.serialPool = line.value(QStringLiteral("serial-pool"));
    options.serialCode = line.value(QStringLiteral("serial-code"));
    options.serialStart = numberOption("serial-start", 0, kMaxSerialStart);
    options.valuesPath = line.value(QStringLiteral("values"));
    if (line.isSet(QStringLiteral("delimiter"))) {
        const QString delimiter = line.value(QStringLiteral("delimiter"));
        // Exactly one character that is not a double quote, CR or LF; for example ';' passes,
        // while ',,' and '"' are refused.
        if (delimiter.size() != 1 || QStringLiteral("\"\r\n").contains(delimiter))
            throw CliFailure{exitUsage,
                             QStringLiteral("--delimiter needs one character other than a quote or a line break, not '%1'")
                                 .arg(delimiter),
                             {}, QStringLiteral("--delimiter")};
        options.delimiter = delimiter[0];
    }
    if (const std::optional<qint64> count = numberOption("count", 1, kMaxCount))
        options.count = int(*count);
    // Without --max-failures, value_or keeps the default of 3.
    options.maxFailures = int(numberOption("max-failures", 1, kMaxCount).value_or(options.maxFailures));
    options.overwrite = line.isSet(QStringLiteral("overwrite"));
    options.round = line.isSet(QStringLiteral("round"));
    options.json = line.isSet(QStringLiteral("json"));
    // Exactly one template source is allowed: when both are empty or both are set, the emptiness
    // is equal and the run is refused.
    if (options.inputPath.isEmpty() == options.templateName.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("station needs either --input TEMPLATE.xml or --template NAME")};
    if (options.serialStart && !options.serialPool.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("give either --serial-start or --serial-pool, not both")};
    // A code is needed exactly when a serial source (--serial-start or --serial-pool) is given. A
    // code without a source, or a source without a code, makes the two sides differ; code with
    // source, or neither, passes.
    if (options.serialCode.isEmpty() != (!options.serialStart && options.serialPool.isEmpty()))
        throw CliFailure{exitUsage, QStringLiteral("--serial-code and --serial-start (or --serial-pool) go together")};
    // Serial numbers and a values file are two ways of filling the tags, and only one may be used.
    if (!options.serialCode.isEmpty() && !options.valuesPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("give either --serial-code and --serial-start or --values, not both")};
    // --count may be left out only with --values, where the rows give the number of tags.
    if (!options.count && options.valuesPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("station needs --count K (with --values, one tag per row unless given)")};
    return options;
}

// The setup the options ask for, checked as the window checks its own; a fault is refused
// (exit 3) before the reader is opened. The template's empty sections are named on stderr.
StationSetup checkedSetup(const StationOptions& options, const QString& templatePath, const QString& templateName)
{
    // The options are copied into a StationRequest, and buildStationSetup does the checks,
    // returning either a fault or a setup with notes.
    StationRequest request;
    request.templatePath = templatePath;
    request.templateName = templateName;
    request.serialCode = options.serialCode;
    request.serialStart = options.serialStart;
    request.serialCodeName = QStringLiteral("--serial-code");
    // A copy of standard input lives only as long as values, so request.valuesPath names an
    // existing file only until this function returns.
    std::optional<StandardInputFile> values;
    if (!options.valuesPath.isEmpty()) {
        values.emplace(QStringLiteral("--values"), options.valuesPath, options.expert.passwordStdin);
        request.valuesPath = values->path();
        request.valuesName = values->name();
    }
    request.delimiter = options.delimiter;
    request.roundNumbers = options.round;
    request.count = options.count;
    request.maxFailures = options.maxFailures;
    request.overwrite = options.overwrite;
    StationSetupBuild build = buildStationSetup(request);
    if (build.fault) {
        const StationRequestFault& fault = *build.fault;
        // A template fault names the template by its label, or by its path for --input. A
        // serial-code fault carries only its text. Every other fault lists its problems and adds a
        // --round hint when offersRounding finds them roundable.
        if (fault.kind == StationRequestFault::Kind::InvalidTemplate)
            throw invalidFileFailure(templateName.isEmpty() ? templatePath : templateName, fault.problems,
                                     InvalidFile::Refuse);
        if (fault.kind == StationRequestFault::Kind::SerialCode)
            throw CliFailure{exitInvalidInput, fault.text};
        const QString rounding = offersRounding(fault.problems) ? QStringLiteral(" (--round takes them)") : QString();
        // For example, text T with roundable problems gives "nothing written: T (--round takes
        // them):" with the problems as details; with no problems, neither the hint nor the colon
        // appears.
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1%2%3")
                                               .arg(fault.text, rounding,
                                                    fault.problems.isEmpty() ? QString() : QStringLiteral(":")),
                         fault.problems};
    }
    for (const QString& note : build.notes)
        printWarning(note);
    // With no fault, build.setup is taken to be filled and is moved out.
    return std::move(*build.setup);
}

// Values are keyed by parameter code with control characters escaped; "source" is added only when
// the report names one.
QJsonObject jsonOf(const StationTagReport& report)
{
    QJsonObject values;
    for (const StationValue& value : report.values)
        values.insert(QLatin1String(parameterDef(value.index).code), escapeControlChars(value.text));
    QJsonObject object{{QStringLiteral("uid"), report.uid},
                       {QStringLiteral("values"), values},
                       {QStringLiteral("result"), stationStatusWord(report.status)},
                       {QStringLiteral("reasons"), QJsonArray::fromStringList(report.reasons)},
                       {QStringLiteral("mayBeIncomplete"), QJsonArray::fromStringList(report.mayBeIncomplete)},
                       {QStringLiteral("valuesUsed"), report.valuesUsed}};
    if (!report.valuesSource.isEmpty())
        object.insert(QStringLiteral("source"), report.valuesSource);
    return object;
}

void printJson(const QJsonObject& object)
{
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QString reasonText(const StationTagReport& report)
{
    // For example, a skipped tag with reasons A and B gives "A; B (--overwrite writes it)".
    QString text = report.reasons.join(QStringLiteral("; "));
    // A tag written earlier in the run is never written again, --overwrite or not.
    if (report.status == StationTagStatus::Skipped && !report.reasons.contains(QStringLiteral("written earlier in this run")))
        text += QStringLiteral(" (--overwrite writes it)");
    return text;
}

// One line per tag on standard output; the reader's going and coming back on stderr.
class TagLines : public StationListener {
public:
    // upload is borrowed, is null when no database is chosen, and must outlive the listener.
    TagLines(bool json, BackgroundUpload* upload) : json_(json), upload_(upload) {}

    void serialsWaiting(const QString& why) override
    {
        printWarning(QStringLiteral("no serial number can be taken (%1): the station takes no tag until the database "
                                    "answers; waiting")
                         .arg(why));
    }
    void serialsBack() override { printWarning(QStringLiteral("the database answers again: going on")); }

    void portLost(const QString& error) override
    {
        printWarning(QStringLiteral("the reader's port failed (%1): it is closed; waiting for the reader to come back")
                         .arg(error));
    }
    void portBack(const QString& path) override
    {
        printWarning(QStringLiteral("the reader is back at %1: going on").arg(path));
    }

    // Each finished tag first requests an upload of the audit records so far. JSON mode then
    // prints only the object; text mode prints tab-separated uid, values and status, plus the
    // reasons if any, and lists on stderr the values that may be incomplete.
    void tagFinished(const StationTagReport& report) override
    {
        if (upload_)
            upload_->request();
        if (json_) {
            printJson(jsonOf(report));
            return;
        }
        QStringList fields{report.uid, stationValuesText(report), stationStatusWord(report.status)};
        if (!report.reasons.isEmpty())
            fields.append(reasonText(report));
        printFields(fields);
        for (const QString& line : stationIncompleteLines(report))
            printError(line);
    }

private:
    bool json_;
    BackgroundUpload* upload_;
};

// With a database: how many audit records wait to be sent; nothing without one.
void printSummary(const StationSummary& summary, const StationSetup& setup, bool json, std::optional<qint64> waiting)
{
    // The rate is rounded to one decimal, and the JSON number is parsed back from that text so
    // both forms agree; for example 12.345 becomes 12.3.
    const QString perMinute = QString::number(summary.tagsPerMinute(), 'f', 1);
    if (json) {
        QJsonObject object{{QStringLiteral("written"), summary.written},
                           {QStringLiteral("failed"), summary.failed},
                           {QStringLiteral("skipped"), summary.skipped},
                           {QStringLiteral("passedUnwritten"), summary.passedUnwritten},
                           {QStringLiteral("tagsSeen"), summary.tags},
                           {QStringLiteral("notUsed"), QJsonArray::fromStringList(stationUnusedLines(summary))},
                           {QStringLiteral("tagsPerMinute"), perMinute.toDouble()},
                           {QStringLiteral("end"), stationEndText(summary.end, setup.maxFailures)},
                           {QStringLiteral("ok"), summary.succeeded()}};
        // "inProgress" and "waitingRecords" appear only when they have a value.
        if (summary.inProgress)
            object.insert(QStringLiteral("inProgress"), jsonOf(*summary.inProgress));
        if (waiting)
            object.insert(QStringLiteral("waitingRecords"), *waiting);
        printJson(QJsonObject{{QStringLiteral("summary"), object}});
    } else {
        printOut(stationCountsText(summary));
        printOut(QStringLiteral("%1 written, %2 failed, %3 skipped, %4 tags per minute: %5")
                     .arg(summary.written)
                     .arg(summary.failed)
                     .arg(summary.skipped)
                     .arg(perMinute, stationEndText(summary.end, setup.maxFailures)));
        if (waiting)
            printOut(QStringLiteral("%1 audit records wait to be sent to the database").arg(*waiting));
    }
    // In both modes, unused values, a port failure and the lines for a tag in progress go to
    // stderr; the end reason is added only when the run did not succeed.
    for (const QString& line : stationUnusedLines(summary))
        printWarning(line);
    if (!summary.portError.isEmpty())
        printError(QStringLiteral("the reader's port failed: %1").arg(summary.portError));
    if (summary.inProgress)
        for (const QString& line : stationInProgressLines(*summary.inProgress))
            printError(line);
    if (!summary.succeeded())
        printError(stationEndText(summary.end, setup.maxFailures));
}

// The central template's current version, saved to a file in folder so that it is checked and
// imported as --input is; named on the first line of the run.
QString fetchTemplate(const GlobalOptions& global, const QString& name, const QTemporaryDir& folder,
                      CentralTemplate& fetched, bool json)
{
    // The connection serves only this fetch. A database error becomes a reader-error exit, and a
    // template that does not exist becomes invalid input.
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    std::optional<CentralTemplate> found;
    try {
        found = currentCentralTemplate(*connection, name);
    } catch (const PlantError& error) {
        throw CliFailure{exitReaderError, error.text()};
    }
    if (!found)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: there is no central template %1").arg(name)};
    // fetched is filled before the file is written, so the caller can put the template's label and
    // hash into the setup and audit origin.
    fetched = *found;
    const QString path = folder.filePath(QStringLiteral("template.xml"));
    QFile file(path);
    // A short write counts as a failure: the bytes written must equal the content size.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(fetched.content) != fetched.content.size()
        || !file.flush())
        throw CliFailure{exitReaderError, QStringLiteral("the central template could not be saved for the run")};
    // The first output line of the run names the template: a JSON object with name, version and
    // hash, or a text line with label and hash.
    if (json)
        printJson(QJsonObject{{QStringLiteral("template"), fetched.name},
                              {QStringLiteral("version"), fetched.version},
                              {QStringLiteral("sha256"), fetched.sha256}});
    else
        printOut(QStringLiteral("template %1, SHA-256 %2").arg(fetched.label(), fetched.sha256));
    return path;
}

// The pool is checked before the run: a wrong name fails now, not at the first tag.
void checkSerialPool(const GlobalOptions& global, const QString& pool)
{
    // The connection serves only this check. A database error becomes a reader-error exit, and an
    // unknown pool becomes invalid input.
    const std::unique_ptr<PlantConnection> connection = connectDatabase(global);
    bool exists = false;
    try {
        exists = serialPoolExists(*connection, pool);
    } catch (const PlantError& error) {
        throw CliFailure{exitReaderError, error.text()};
    }
    if (!exists)
        throw CliFailure{exitInvalidInput,
                         QStringLiteral("nothing written: there is no serial pool %1 (db pool create)").arg(pool)};
}

// Runs the station and reports it; with a database, sends its audit records and says what waits.
int runStationSetup(const GlobalOptions& global, ReaderSession& session, const StationSetup& setup,
                    const StationOptions& options, CentralSerials* serials)
{
    session.op().setBoxesTraced(true);
    std::optional<BackgroundUpload> upload;
    // The background upload exists only when a database is chosen, and TagLines gets a pointer to
    // it or null.
    if (databaseChosen(global))
        upload.emplace(databaseConninfo(global));
    TagLines lines(options.json, upload ? &*upload : nullptr);
    Station station(session.context().link, session.op(), setup, lines);
    // run() returns the summary once the station stops; every tag line has been printed through
    // lines by then.
    const StationSummary summary = station.run();
    std::optional<qint64> waiting;
    // One last request, then drain(), and waitingRecordCount() is read only after drain() returns.
    if (upload) {
        upload->request();
        upload->drain();
        waiting = waitingRecordCount();
    }
    printSummary(summary, setup, options.json, waiting);
    if (upload && !upload->lastError().isEmpty())
        printWarning(QStringLiteral("the audit records could not be sent: %1").arg(upload->lastError()));
    // Serial outcomes are flushed after the summary. A failed flush prints an error but does not
    // change the exit code.
    if (serials) {
        QString why;
        if (!serials->flush(&why))
            printError(QStringLiteral("the outcome of %1 serial number(s) could not be recorded (%2): they stay marked "
                                      "taken in pool %3")
                           .arg(serials->pendingOutcomes())
                           .arg(why, options.serialPool));
    }
    // Tags come and go at a station: its failures are its tags', told in its summary.
    return summary.succeeded() ? session.exitCode(exitOk) : exitReaderError;
}

} // namespace

// Options that need a database are refused before any connection is made. The template is fetched
// and the setup checked before the reader session is created, so none of these failures opens the
// reader.
int runStation(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const StationOptions options = parseStationOptions(line);
    refuseTraceOnto(global.tracePath, options.inputPath, QStringLiteral("--input"));
    refuseTraceOnto(global.tracePath, options.valuesPath, QStringLiteral("--values"));
    if ((!options.serialPool.isEmpty() || !options.templateName.isEmpty()) && !databaseChosen(global))
        throw CliFailure{exitUsage, QStringLiteral("--serial-pool and --template need a database (--db CONNINFO, "
                                                   "KORVANE_DB or the database setting)")};
    // A central template is fetched once: the run never changes it, whatever is stored meanwhile.
    const QTemporaryDir templateFolder;
    // The folder declared just above holds the fetched template's file until runStation returns.
    CentralTemplate central;
    QString templatePath = options.inputPath;
    if (!options.templateName.isEmpty())
        templatePath = fetchTemplate(global, options.templateName, templateFolder, central, options.json);
    // For a central template, messages name it by its label instead of the temporary path.
    StationSetup setup = checkedSetup(options, templatePath, options.templateName.isEmpty() ? QString() : central.label());
    std::optional<CentralSerials> serials;
    // The pool is checked before CentralSerials is made. setup keeps a raw pointer into serials,
    // which lives until runStation returns.
    if (!options.serialPool.isEmpty()) {
        checkSerialPool(global, options.serialPool);
        serials.emplace(databaseConninfo(global), options.serialPool, stationIdSetting());
        setup.serialSource = &*serials;
    }
    ReaderSession session(global);
    unlockExpertMode(options.expert);
    // The port path and the USB identity found there are recorded before connecting, while the
    // audit origin is read only after connect().
    setup.reopen = StationSetup::Device{session.portPath(), usbIdentityAt(session.portPath())};
    session.connect();
    setup.auditOrigin = session.context().auditOrigin;
    // A central template puts its own label and hash into the audit origin that the session gave.
    if (!options.templateName.isEmpty()) {
        setup.auditOrigin.templateName = central.label();
        setup.auditOrigin.templateSha256 = central.sha256;
    }
    return runStationSetup(global, session, setup, options, serials ? &*serials : nullptr);
}

} // namespace korvane::cli
