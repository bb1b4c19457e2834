/*
 * Checks that controlCharTokens turns control characters into bracketed tokens: C0 controls and
 * DEL get their ASCII names, 0x80 to 0x9F get hex. Printable text, Latin-1 letters and an empty
 * string pass unchanged.
 */
#include "tagdata/text_escape.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct TokenCase {
    QString text;
    QString tokens;
};

// The console shows a traced frame's control characters by their ASCII names.
TEST(ControlCharTokens, NamesEveryControlCharacter)
{
    // The fourth row marks the boundary: 0x9F is still tokenized, but 0xA0 and 0xFF are kept. In
    // the fifth row, literal angle brackets are not escaped.
    const TokenCase cases[] = {
        {QStringLiteral("\x01" "FF\x02" "18\x03\t\r"), QStringLiteral("<SOH>FF<STX>18<ETX><HT><CR>")},
        {QStringLiteral("\x15"), QStringLiteral("<NAK>")},
        {QString(QChar(0)) + QStringLiteral("\x1f\x7f"), QStringLiteral("<NUL><US><DEL>")},
        {QString(QChar(0x80)) + QChar(0x9F) + QChar(0xA0) + QChar(0xFF), QStringLiteral("<80><9F>") + QChar(0xA0) + QChar(0xFF)},
        {QStringLiteral("plain <text> stays"), QStringLiteral("plain <text> stays")},
        {QString(), QString()},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(controlCharTokens(c.text), c.tokens);
}

} // namespace
} // namespace korvane
