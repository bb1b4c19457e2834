#include "cli/expert_access.h"

#include "operations/expert_password.h"

namespace korvane::cli {

bool ExpertOptions::take(ArgumentList& args)
{
    if (args.peek() == QLatin1String("--expert"))
        expert = true;
    else if (args.peek() == QLatin1String("--password-stdin"))
        passwordStdin = true;
    else
        return false;
    args.take();
    return true;
}

void unlockExpertMode(const ExpertOptions& options)
{
    if (!options.expert)
        throw CliFailure{exitPassword, QStringLiteral("this needs expert mode: give --expert")};
    if (!isExpertPasswordConfigured())
        throw CliFailure{exitPassword,
                         QStringLiteral("no expert password is configured; set one with set-expert-password")};
    const std::optional<QString> password = options.passwordStdin
        ? readPasswordFromStdin()
        : promptPasswordOnTerminal(QStringLiteral("Expert mode password: "));
    if (!password)
        throw CliFailure{exitPassword, QStringLiteral("no expert password was given")};
    if (!verifyExpertPassword(*password))
        throw CliFailure{exitPassword, QStringLiteral("wrong expert password")};
}

} // namespace korvane::cli
