#include "cli/cli_commands.h"
#include "cli/dashboard_input.h"
#include "cli/expert_access.h"
#include "cli/standard_input.h"

#include "reader/serial_ports.h"
#include "station/station.h"
#include "station/station_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace korvane::cli {

namespace {

struct StationOptions {
    QString inputPath;
    QString serialCode;
    std::optional<qint64> serialStart;
    QString valuesPath;
    QChar delimiter = QLatin1Char(',');
    std::optional<int> count;
    int maxFailures = 3;
    bool overwrite = false;
    bool json = false;
    ExpertOptions expert;
};

// A whole number from minimum up, else a usage failure naming the option.
qint64 numberOf(const QString& option, const QString& text, qint64 minimum, qint64 maximum)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        throw CliFailure{exitUsage, QStringLiteral("%1 needs a whole number from %2 to %3, not '%4'")
                                        .arg(option, QString::number(minimum), QString::number(maximum), text)};
    return number;
}

StationOptions parseStationOptions(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    StationOptions options;
    constexpr qint64 kMaxCount = 1000000000;
    // Far from the end of qint64, so that counting up never overflows.
    constexpr qint64 kMaxSerialStart = 999999999999999999;
    const auto numberOption = [&](const char* name, qint64 minimum, qint64 maximum) -> std::optional<qint64> {
        const QString option = QLatin1String(name);
        if (!line.isSet(option))
            return std::nullopt;
        return numberOf(QStringLiteral("--") + option, line.value(option), minimum, maximum);
    };
    options.expert = ExpertOptions::of(line);
    options.inputPath = line.value(QStringLiteral("input"));
    options.serialCode = line.value(QStringLiteral("serial-code"));
    options.serialStart = numberOption("serial-start", 0, kMaxSerialStart);
    options.valuesPath = line.value(QStringLiteral("values"));
    if (line.isSet(QStringLiteral("delimiter"))) {
        const QString delimiter = line.value(QStringLiteral("delimiter"));
        if (delimiter.size() != 1 || QStringLiteral("\"\r\n").contains(delimiter))
            throw CliFailure{exitUsage,
                             QStringLiteral("--delimiter needs one character other than a quote or a line break, not '%1'")
                                 .arg(delimiter),
                             {}, QStringLiteral("--delimiter")};
        options.delimiter = delimiter[0];
    }
    if (const std::optional<qint64> count = numberOption("count", 1, kMaxCount))
        options.count = int(*count);
    options.maxFailures = int(numberOption("max-failures", 1, kMaxCount).value_or(options.maxFailures));
    options.overwrite = line.isSet(QStringLiteral("overwrite"));
    options.json = line.isSet(QStringLiteral("json"));
    if (options.inputPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("station needs --input TEMPLATE.xml")};
    if (options.serialCode.isEmpty() != !options.serialStart)
        throw CliFailure{exitUsage, QStringLiteral("--serial-code and --serial-start go together")};
    if (!options.serialCode.isEmpty() && !options.valuesPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("give either --serial-code and --serial-start or --values, not both")};
    if (!options.count && options.valuesPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("station needs --count K (with --values, one tag per row unless given)")};
    return options;
}

// The serial number goes into a text parameter of a data section.
StationValues serialValues(const StationOptions& options)
{
    const std::optional<ParameterIndex> index = serialParameterOf(options.serialCode);
    if (!index)
        throw CliFailure{exitInvalidInput,
                         QStringLiteral("--serial-code %1 is not a text parameter (N, DU or Link)").arg(options.serialCode)};
    return StationValues::serialNumbers(*index, *options.serialStart);
}

StationValues tagValues(const StationOptions& options)
{
    if (!options.serialCode.isEmpty())
        return serialValues(options);
    if (options.valuesPath.isEmpty())
        return {};
    const StandardInputFile file(QStringLiteral("--values"), options.valuesPath, options.expert.passwordStdin);
    QString error;
    std::optional<QVector<QVector<StationValue>>> rows =
        loadStationValues(file.path(), &error, options.delimiter, file.name());
    if (!rows)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1").arg(error)};
    if (rows->isEmpty())
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 has no row of values").arg(file.name())};
    return StationValues::rows(std::move(*rows));
}

// The template's sections that hold a value; the others keep what each tag holds.
SectionSet templateSections(const StationOptions& options, const SectionSet& emptyInFile)
{
    SectionSet sections{};
    for (int section = 0; section < kSectionCount; ++section) {
        sections.at(std::size_t(section)) = !emptyInFile.at(std::size_t(section));
        if (emptyInFile.at(std::size_t(section)))
            printWarning(QStringLiteral("%1 is empty in %2: each tag keeps what it holds there")
                             .arg(sectionCaption(section), options.inputPath));
    }
    if (std::find(sections.begin(), sections.end(), true) == sections.end())
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 holds no value").arg(options.inputPath)};
    return sections;
}

// The USB identity of the device at path; empty for another port.
QString usbIdentityOf(const QString& path)
{
    for (const SerialPortDescription& port : describeSerialPorts({path}))
        if (port.path == path)
            return port.usbIdentity();
    return {};
}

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
    QString text = report.reasons.join(QStringLiteral("; "));
    // A tag written earlier in the run is never written again, --overwrite or not.
    if (report.status == StationTagStatus::Skipped && !report.reasons.contains(QStringLiteral("written earlier in this run")))
        text += QStringLiteral(" (--overwrite writes it)");
    return text;
}

// One line per tag on standard output; the reader's going and coming back on stderr.
class TagLines : public StationListener {
public:
    explicit TagLines(bool json) : json_(json) {}

    void portLost(const QString& error) override
    {
        printWarning(QStringLiteral("the reader's port failed (%1): it is closed; waiting for the reader to come back")
                         .arg(error));
    }
    void portBack(const QString& path) override
    {
        printWarning(QStringLiteral("the reader is back at %1: going on").arg(path));
    }

    void tagFinished(const StationTagReport& report) override
    {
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
};

void printSummary(const StationSummary& summary, const StationSetup& setup, bool json)
{
    const QString perMinute = QString::number(summary.tagsPerMinute(), 'f', 1);
    if (json) {
        QJsonObject object{{QStringLiteral("written"), summary.written},
                           {QStringLiteral("failed"), summary.failed},
                           {QStringLiteral("skipped"), summary.skipped},
                           {QStringLiteral("passedUnwritten"), summary.passedUnwritten},
                           {QStringLiteral("tagsSeen"), summary.tagsSeen()},
                           {QStringLiteral("notUsed"), QJsonArray::fromStringList(stationUnusedLines(summary))},
                           {QStringLiteral("tagsPerMinute"), perMinute.toDouble()},
                           {QStringLiteral("end"), stationEndText(summary.end, setup.maxFailures)},
                           {QStringLiteral("ok"), summary.succeeded()}};
        if (summary.inProgress)
            object.insert(QStringLiteral("inProgress"), jsonOf(*summary.inProgress));
        printJson(QJsonObject{{QStringLiteral("summary"), object}});
    } else {
        printOut(stationCountsText(summary));
        printOut(QStringLiteral("%1 written, %2 failed, %3 skipped, %4 tags per minute: %5")
                     .arg(summary.written)
                     .arg(summary.failed)
                     .arg(summary.skipped)
                     .arg(perMinute, stationEndText(summary.end, setup.maxFailures)));
    }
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

} // namespace

int runStation(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const StationOptions options = parseStationOptions(line);
    refuseTraceOnto(global.tracePath, options.inputPath, QStringLiteral("--input"));
    refuseTraceOnto(global.tracePath, options.valuesPath, QStringLiteral("--values"));
    StationSetup setup;
    setup.values = tagValues(options);
    ReaderSession session(global);
    unlockExpertMode(options.expert);
    setup.sections =
        templateSections(options, importDashboardInput(session, options.inputPath, InvalidFile::Refuse));
    setup.templateDashboard = session.dashboard();
    // With a values file and no count, one tag per row.
    setup.count = options.count.value_or(int(setup.values.rowCount()));
    setup.maxFailures = options.maxFailures;
    setup.overwrite = options.overwrite;
    setup.reopen = StationSetup::Device{session.portPath(), usbIdentityOf(session.portPath())};
    session.connect();
    session.op().setBoxesTraced(true);
    TagLines lines(options.json);
    Station station(session.context().link, session.op(), setup, lines);
    const StationSummary summary = station.run();
    printSummary(summary, setup, options.json);
    // Tags come and go at a station: its failures are its tags', told in its summary.
    return summary.succeeded() ? session.exitCode(exitOk) : exitReaderError;
}

} // namespace korvane::cli
