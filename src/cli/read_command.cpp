#include "cli/cli_commands.h"
#include "cli/expert_access.h"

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

void printLines(const Dashboard& dashboard, const ReadOptions& options)
{
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        if (!options.sections.at(std::size_t(section)))
            continue;
        const Grid& grid = dashboard.grid(section);
        for (int row = 1; row < grid.rowCount(); ++row)
            printOut(grid.text(row, 0) + QLatin1Char('\t') + grid.text(row, 1));
    }
    if (!options.sections[snPartList])
        return;
    const Grid& parts = dashboard.grid(snPartList);
    for (int row = 1; row <= kPartListEntries; ++row)
        printOut(QStringLiteral("D%1\t%2\t%3\t%4").arg(row).arg(parts.text(row, 1), parts.text(row, 2), parts.text(row, 3)));
}

QJsonDocument jsonOf(const Dashboard& dashboard, const TagIdentity& tag, const ReadOptions& options)
{
    QJsonObject values;
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        if (!options.sections.at(std::size_t(section)))
            continue;
        const Grid& grid = dashboard.grid(section);
        for (int row = 1; row < grid.rowCount(); ++row)
            values.insert(grid.text(row, 0), grid.text(row, 1));
    }
    QJsonArray partList;
    if (options.sections[snPartList]) {
        const Grid& parts = dashboard.grid(snPartList);
        for (int row = 1; row <= kPartListEntries; ++row)
            partList.append(QJsonObject{{QStringLiteral("code"), parts.text(row, 1)},
                                        {QStringLiteral("quantity"), parts.text(row, 2)},
                                        {QStringLiteral("edition"), parts.text(row, 3)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), tag.tagTypeStr},
                                     {QStringLiteral("uid"), tag.tagUIdStr},
                                     {QStringLiteral("values"), values},
                                     {QStringLiteral("partList"), partList}});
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
    session.op().clearErrors();
    Dashboard& dashboard = session.dashboard();
    dashboard.sectionVisible = options.sections;
    readAllSectionsCommand(session.context());
    const bool readOk = session.op().errorCount() == 0 && session.op().outcome() == QLatin1String("DONE");
    if (options.json)
        printOut(QString::fromUtf8(jsonOf(dashboard, session.tag(), options).toJson(QJsonDocument::Compact)));
    else
        printLines(dashboard, options);
    if (!options.outputPath.isEmpty()
        && !exportDashboardFile(options.outputPath, defaultTemplatePath(), dashboard, session.tag().tagUIdStr, session.op()))
        return exitReaderError;
    return readOk ? exitOk : exitReaderError;
}

} // namespace korvane::cli
