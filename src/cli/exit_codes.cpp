#include "cli/exit_codes.h"

namespace korvane::cli {

const std::vector<ExitStatusText>& exitStatusTexts()
{
    static const std::vector<ExitStatusText> texts{
        {exitOk, QStringLiteral("every value asked for was read, or written and acknowledged")},
        {exitReaderError,
         QStringLiteral("reader or tag error, a value that could not be read or written (each named on stderr), or a "
                        "file (the trace, the output, the backup, the audit trail) that could not be written")},
        {exitUsage, QStringLiteral("usage error")},
        {exitInvalidInput,
         QStringLiteral("invalid input, or a tag other than the values' own (without --any-tag)")},
        {exitPassword, QStringLiteral("wrong or missing password")},
    };
    return texts;
}

} // namespace korvane::cli
