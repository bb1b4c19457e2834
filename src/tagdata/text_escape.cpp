/*
 * Renders control characters visibly, either as backslash-x hex escapes or as names in angle
 * brackets.
 */
#include "tagdata/text_escape.h"

namespace korvane {

namespace {

// One name per code 0x00..0x1F, indexed by the code itself.
const char* const kControlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                     "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                     "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

} // namespace

QString escapeControlChars(const QString& text)
{
    QString escaped;
    // Reserving the input length covers the case with no escapes; each escape adds three
    // characters.
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            escaped += QStringLiteral("\\x%1").arg(unsigned(code), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString controlCharTokens(const QString& text)
{
    QString named;
    named.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20)
            named += QLatin1Char('<') + QLatin1String(kControlNames[code]) + QLatin1Char('>');
        else if (code == 0x7F)
            named += QLatin1String("<DEL>");
        else if (code >= 0x80 && code <= 0x9F)
            named += QStringLiteral("<%1>").arg(unsigned(code), 2, 16, QLatin1Char('0')).toUpper();
        else
            named += c;
    }
    return named;
}

} // namespace korvane
