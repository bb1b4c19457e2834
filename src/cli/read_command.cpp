#include "cli/cli_commands.h"
#include "cli/expert_access.h"
#include "cli/result_report.h"

#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace korvane::cli {

namespace {

struct ReadOptions {
    std::array<bool, kSectionCount> sections{false, false, false, false};
    bool json = false;
    QString outputPath;
    ExpertOptions expert;
};

ReadOptions parseReadOptions(ArgumentList& args)
{
    ReadOptions options;
    bool named = false;
    while (!args.atEnd()) {
        if (options.expert.take(args))
            continue;
        const QString word = args.take();
        if (word == QLatin1String("--json")) {
            options.json = true;
        } else if (word == QLatin1String("--output")) {
            options.outputPath = args.takeValue(word);
        } else if (word == QLatin1String("--section")) {
            options.sections.at(std::size_t(sectionOfName(args.takeValue(word)))) = true;
            named = true;
        } else {
            throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(word)};
        }
    }
    if (!named)
        options.sections = {true, options.expert.expert, options.expert.expert, options.expert.expert};
    return options;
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
            printOut(QStringLiteral("%1\t%2\t%3\t%4").arg(name, grid.text(row, 1), grid.text(row, 2), grid.text(row, 3)));
        else
            printOut(name + QLatin1Char('\t') + grid.text(row, 1));
    });
}

// The part list keeps one element per entry (entry n at index n - 1): null for an entry that
// was not read. "failed" names every requested value that was not read.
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
            partList[row - 1] = QJsonObject{{QStringLiteral("code"), grid.text(row, 1)},
                                            {QStringLiteral("quantity"), grid.text(row, 2)},
                                            {QStringLiteral("edition"), grid.text(row, 3)}};
        else
            values.insert(name, grid.text(row, 1));
    });
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), tag.tagTypeStr},
                                     {QStringLiteral("uid"), tag.tagUIdStr},
                                     {QStringLiteral("values"), values},
                                     {QStringLiteral("partList"), partList},
                                     {QStringLiteral("failed"), QJsonArray::fromStringList(result.failedNames())}});
}

} // namespace

int runRead(const GlobalOptions& global, ArgumentList& args)
{
    const ReadOptions options = parseReadOptions(args);
    ReaderSession session(global);
    if (needsExpert(options))
        unlockExpertMode(options.expert);
    session.connect();
    session.identify();
    Dashboard& dashboard = session.dashboard();
    dashboard.sectionVisible = options.sections;
    CommandResult result = readAllSectionsCommand(session.context());
    recordUnreached(result, requestedNames(options), ValueOutcome::ReadFailed);
    if (options.json)
        printOut(QString::fromUtf8(jsonOf(dashboard, session.tag(), options, result).toJson(QJsonDocument::Compact)));
    else
        printLines(dashboard, options, result);
    const int exitCode = reportResult(result);
    if (options.outputPath.isEmpty())
        return exitCode;
    // A file holds only a whole reading: an empty cell in it would be taken for a value.
    if (exitCode != exitOk) {
        printError(QStringLiteral("%1 was not written: not every value was read").arg(options.outputPath));
        return exitCode;
    }
    return exportDashboardFile(options.outputPath, defaultTemplatePath(), dashboard, session.tag().tagUIdStr, session.op())
        ? exitOk
        : exitReaderError;
}

} // namespace korvane::cli
