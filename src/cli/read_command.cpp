#include "cli/cli_commands.h"
#include "cli/expert_access.h"
#include "cli/result_report.h"

#include "access/settings.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversions.h"
#include "xml/dashboard_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace korvane::cli {

namespace {

// "--output -": the XML goes to standard output instead of the value lines.
const QString kStandardOutput = QStringLiteral("-");

struct ReadOptions {
    std::array<bool, kSectionCount> sections{false, false, false, false};
    bool json = false;
    // Reads per parameter, as the window does by default, instead of in blocks.
    bool perParameter = false;
    // The XML of --output holds numbers with a decimal point (--c-locale, or the setting).
    bool cLocale = false;
    QString outputPath;
    ExpertOptions expert;

    bool xmlToStdout() const { return outputPath == kStandardOutput; }
};

ReadOptions parseReadOptions(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    ReadOptions options;
    options.expert = ExpertOptions::of(line);
    options.json = line.isSet(QStringLiteral("json"));
    options.perParameter = line.isSet(QStringLiteral("per-parameter"));
    options.cLocale = line.isSet(QStringLiteral("c-locale"));
    options.outputPath = line.value(QStringLiteral("output"));
    const QStringList sections = line.values(QStringLiteral("section"));
    for (const QString& name : sections)
        options.sections.at(std::size_t(sectionOfName(name))) = true;
    const bool named = !sections.isEmpty();
    if (!named)
        options.sections = {true, options.expert.expert, options.expert.expert, options.expert.expert};
    if (options.json && options.xmlToStdout())
        throw CliFailure{exitUsage, QStringLiteral("--json and --output - both write to standard output: give one")};
    if (options.cLocale && options.outputPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("--c-locale goes with --output FILE.xml")};
    options.cLocale = options.cLocale || decimalPointInFilesSetting();
    return options;
}

// Before the tag is read: the trace may not be the output, and only a regular file is replaced.
void checkOutputTarget(const GlobalOptions& global, const ReadOptions& options)
{
    if (options.outputPath.isEmpty() || options.xmlToStdout())
        return;
    refuseTraceOnto(global.tracePath, options.outputPath, QStringLiteral("--output"));
    const QString fault = exportTargetFault(options.outputPath);
    if (!fault.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("--output %1: %2; nothing was read").arg(options.outputPath, fault)};
}

bool needsExpert(const ReadOptions& options)
{
    return options.sections[snMassProperties] || options.sections[snGeomProperties] || options.sections[snPartList];
}

// The requested sections' values as commands name them.
QStringList requestedNames(const ReadOptions& options)
{
    QStringList names;
    for (int section = 0; section < kSectionCount; ++section)
        if (options.sections.at(std::size_t(section)))
            names += sectionValueNames(section);
    return names;
}

// Calls show(section, row, name) for every requested row whose value was read; a failed value
// has no text to show, not even an empty one.
template <typename Show> void forEachReadValue(const ReadOptions& options, const CommandResult& result, Show show)
{
    const QStringList read = result.names(ValueOutcome::Read);
    for (int section = 0; section < kSectionCount; ++section) {
        if (!options.sections.at(std::size_t(section)))
            continue;
        const QStringList names = sectionValueNames(section);
        for (int row = 1; row <= names.size(); ++row)
            if (read.contains(names[row - 1]))
                show(section, row, names[row - 1]);
    }
}

void printLines(const Dashboard& dashboard, const ReadOptions& options, const CommandResult& result)
{
    forEachReadValue(options, result, [&](int section, int row, const QString& name) {
        const Grid& grid = dashboard.grid(section);
        if (section == snPartList)
            printFields({name, grid.text(row, 1), grid.text(row, 2), grid.text(row, 3)});
        else
            printFields({name, grid.text(row, 1)});
    });
}

// Texts from the tag are escaped as on every other output: the document holds no control
// character that the line printing it would have to escape.
// The part list keeps one element per entry (entry n at index n - 1): null for an entry that
// was not read. "failed" names every requested value that was not read. Numbers have a decimal
// point whatever the locale, as JSON readers expect.
QJsonDocument jsonOf(const Dashboard& dashboard, const TagIdentity& tag, const ReadOptions& options,
                     const CommandResult& result)
{
    QJsonObject values;
    QJsonArray partList;
    if (options.sections[snPartList])
        for (int entry = 1; entry <= kPartListEntries; ++entry)
            partList.append(QJsonValue::Null);
    forEachReadValue(options, result, [&](int section, int row, const QString& name) {
        const Grid& grid = dashboard.grid(section);
        if (section == snPartList)
            partList[row - 1] = QJsonObject{{QStringLiteral("code"), escapeControlChars(grid.text(row, 1))},
                                            {QStringLiteral("quantity"), escapeControlChars(grid.text(row, 2))},
                                            {QStringLiteral("edition"), escapeControlChars(grid.text(row, 3))}};
        else
            values.insert(name, escapeControlChars(cellTextWithPoint(sectionMembers(section).value(row - 1, -1), grid.text(row, 1))));
    });
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), escapeControlChars(tag.tagTypeStr)},
                                     {QStringLiteral("uid"), escapeControlChars(tag.tagUIdStr)},
                                     {QStringLiteral("values"), values},
                                     {QStringLiteral("partList"), partList},
                                     {QStringLiteral("failed"), QJsonArray::fromStringList(result.failedNames())}});
}

// The dashboard as an XML file, or on standard output for "--output -".
int exportReading(ReaderSession& session, const ReadOptions& options)
{
    const Dashboard& dashboard = session.dashboard();
    const QString& uid = session.tag().tagUIdStr;
    const FileDecimalSeparator separator = options.cLocale ? FileDecimalSeparator::Point : FileDecimalSeparator::Locale;
    if (!options.xmlToStdout())
        return exportDashboardFile(options.outputPath, defaultTemplatePath(), dashboard, uid, session.op(), separator)
            ? exitOk
            : exitReaderError;
    const std::optional<QByteArray> text =
        exportDashboardText(defaultTemplatePath(), dashboard, uid, session.op(), separator);
    if (!text)
        return exitReaderError;
    QStringList lines = QString::fromUtf8(*text).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        printOut(line);
    return exitOk;
}

} // namespace

int runRead(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const ReadOptions options = parseReadOptions(line);
    const double waitSeconds = waitSecondsOf(line);
    checkOutputTarget(global, options);
    ReaderSession session(global);
    if (needsExpert(options))
        unlockExpertMode(options.expert);
    session.connect();
    session.identify(waitSeconds);
    Dashboard& dashboard = session.dashboard();
    dashboard.sectionVisible = options.sections;
    session.context().readMode = options.perParameter ? ReadMode::PerParameter : ReadMode::Blocks;
    CommandResult result = readAllSectionsCommand(session.context());
    recordUnreached(result, requestedNames(options), ValueOutcome::ReadFailed);
    for (const UnshownBytes& unshown : result.unshownBytes)
        printWarning(unshownBytesText(unshown));
    if (options.json)
        printOut(QString::fromUtf8(jsonOf(dashboard, session.tag(), options, result).toJson(QJsonDocument::Compact)));
    else if (!options.xmlToStdout())
        printLines(dashboard, options, result);
    const int exitCode = reportResult(result);
    if (options.outputPath.isEmpty())
        return session.exitCode(exitCode);
    // A file holds only a whole reading: an empty cell in it would be taken for a value.
    if (exitCode != exitOk) {
        printError(options.xmlToStdout()
                       ? QStringLiteral("the XML was not written to standard output: not every value was read")
                       : QStringLiteral("%1 was not written: not every value was read").arg(options.outputPath));
        return session.exitCode(exitCode);
    }
    // A file that could not be written is no fault of the reader's.
    const int exported = exportReading(session, options);
    return exported == exitOk ? session.exitCode(exitOk) : exported;
}

} // namespace korvane::cli
