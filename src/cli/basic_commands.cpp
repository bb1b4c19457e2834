#include "cli/cli_commands.h"

#include "operations/expert_password.h"
#include "tagdata/dashboard.h"
#include "xml/dashboard_xml.h"

#include <cstdio>

namespace korvane::cli {

namespace {

std::optional<QString> askNewPassword()
{
    const std::optional<QString> first = promptPasswordOnTerminal(QStringLiteral("New expert mode password: "));
    if (!first)
        return std::nullopt;
    const std::optional<QString> second = promptPasswordOnTerminal(QStringLiteral("Repeat the password: "));
    if (second != first)
        throw CliFailure{exitInvalidInput, QStringLiteral("the two passwords differ; nothing was stored")};
    return first;
}

} // namespace

int sectionOfName(const QString& name)
{
    static const QStringList names{QStringLiteral("main"), QStringLiteral("mass"), QStringLiteral("geometry"),
                                   QStringLiteral("parts")};
    const int section = int(names.indexOf(name));
    if (section < 0)
        throw CliFailure{exitUsage, QStringLiteral("unknown section %1 (main, mass, geometry or parts)").arg(name)};
    return section;
}

void printOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int runPorts(const GlobalOptions& global, ArgumentList& args)
{
    if (!args.atEnd())
        args.rejectNext();
    for (const QString& port : listSerialPorts(global.port.isEmpty() ? QStringList() : QStringList{global.port}))
        printOut(port);
    return exitOk;
}

int runIdentify(const GlobalOptions& global, ArgumentList& args)
{
    if (!args.atEnd())
        args.rejectNext();
    ReaderSession session(global);
    session.connect();
    session.identify();
    printOut(QStringLiteral("TYPE ") + session.tag().tagTypeStr);
    printOut(QStringLiteral("UID ") + session.tag().tagUIdStr);
    return exitOk;
}

int runSetExpertPassword(ArgumentList& args)
{
    bool fromStdin = false;
    while (!args.atEnd()) {
        if (args.peek() != QLatin1String("--password-stdin"))
            args.rejectNext();
        args.take();
        fromStdin = true;
    }
    const std::optional<QString> password = fromStdin ? readPasswordFromStdin() : askNewPassword();
    if (!password || password->isEmpty())
        throw CliFailure{exitInvalidInput, QStringLiteral("the expert password must not be empty; nothing was stored")};
    if (!setExpertPassword(*password))
        throw CliFailure{exitReaderError, QStringLiteral("the expert password could not be stored in the settings")};
    printOut(QStringLiteral("The expert password is stored."));
    return exitOk;
}

int runCheck(ArgumentList& args)
{
    if (args.atEnd())
        throw CliFailure{exitUsage, QStringLiteral("check needs a FILE.xml")};
    const QString path = args.take();
    if (!args.atEnd())
        args.rejectNext();
    const QStringList problems = checkDashboardFile(path);
    for (const QString& problem : problems)
        printOut(problem);
    return problems.isEmpty() ? exitOk : exitInvalidInput;
}

} // namespace korvane::cli
