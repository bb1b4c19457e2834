/*
 * Takes words off the front of the list, turning a missing option value or an unexpected word into
 * a usage failure (exitUsage).
 */
#include "cli/argument_list.h"

namespace korvane::cli {

QString ArgumentList::takeValue(const QString& option)
{
    if (words_.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("%1 needs a value").arg(option)};
    return words_.takeFirst();
}

void ArgumentList::rejectNext() const
{
    throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(peek())};
}

} // namespace korvane::cli
