#include "cli/cli_commands.h"

#include "reader/serial_ports.h"
#include "tagdata/dashboard.h"
#include "xml/dashboard_xml.h"

namespace korvane::cli {

namespace {

struct SectionNames {
    const char* option;
    const char* caption;
};

const SectionNames kSectionNames[kSectionCount] = {
    {"main", "MAIN DATA"}, {"mass", "MASS PROPERTIES"}, {"geometry", "GEOMETRIC PROPERTIES"}, {"parts", "PART LIST"}};

} // namespace

int sectionOfName(const QString& name)
{
    for (int section = 0; section < kSectionCount; ++section)
        if (name == QLatin1String(kSectionNames[section].option))
            return section;
    throw CliFailure{exitUsage, QStringLiteral("unknown section %1 (main, mass, geometry or parts)").arg(name)};
}

QString sectionName(int section)
{
    return QLatin1String(kSectionNames[section].option);
}

QString sectionCaption(int section)
{
    return QLatin1String(kSectionNames[section].caption);
}

int runPorts(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    const GlobalOptions& global = line.global();
    for (const SerialPortDescription& port :
         describeSerialPorts(global.port.isEmpty() ? QStringList() : QStringList{global.port}))
        printOut(port.summary());
    return exitOk;
}

int runIdentify(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    ReaderSession session(line.global());
    session.connect();
    session.identify();
    printOut(QStringLiteral("TYPE ") + session.tag().tagTypeStr);
    printOut(QStringLiteral("UID ") + session.tag().tagUIdStr);
    return session.exitCode(exitOk);
}

int runCheck(const CommandLine& line)
{
    if (line.arguments().isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("check needs a FILE.xml")};
    line.refuseArgumentsBeyond(1);
    const QString path = line.arguments().first();
    const QStringList problems = checkDashboardFile(path);
    for (const QString& problem : problems)
        printOut(problem);
    return problems.isEmpty() ? exitOk : exitInvalidInput;
}

} // namespace korvane::cli
