/*
 * Checks text against what XML 1.0 allows. utf8TextFault decodes raw bytes strictly and stops at
 * the first invalid sequence or forbidden character, using textPosition to name its line and
 * column. characterReferenceFault walks a tree parsed without reference decoding, so "&#N;" forms
 * are still visible in texts and attribute values. unwritableTextFault checks a QString before it
 * is written; all of them share the isXmlChar test.
 */
#include "xml/xml_characters.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace korvane {

namespace {

constexpr char32_t kPastUnicode = 0x110000;

struct DecodedChar {
    char32_t c;
    int length;
};

// The character whose UTF-8 form starts at data[i]; empty for an overlong form, a surrogate,
// a value past U+10FFFF or a sequence that is cut short.
std::optional<DecodedChar> decodeUtf8At(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned char lead = data[i];
    if (lead < 0x80)
        return DecodedChar{lead, 1};
    int length = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes C0, C1, F5 to FF and stray continuation bytes 80 to BF start no character. The
    // first continuation byte is narrowed so that E0 cannot encode below U+0800, ED cannot reach
    // the surrogates, F0 cannot encode below U+10000 and F4 cannot pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (size - i < length)
        return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = data[i + k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return std::nullopt;
        // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, with
        // length 2.
        c = (c << 6) | (next & 0x3FU);
    }
    return DecodedChar{c, length};
}

QString codePointName(char32_t c)
{
    // Padded to four hex digits: 0x1 gives "U+0001", 0x1F600 gives "U+1F600".
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Reference {
    char32_t c;
    std::size_t length;
};

// "&#65;" or "&#x41;" at text, as the parser decodes it: digits, then ";". Anything else the
// parser leaves as literal text. Values past U+10FFFF are held as 0x110000.
std::optional<Reference> referenceAt(const char* text)
{
    if (text[0] != '&' || text[1] != '#')
        return std::nullopt;
    // Only a lowercase "x" marks hex; "&#X41;" then reads no decimal digit and is no reference.
    const bool hex = text[2] == 'x';
    const std::size_t first = hex ? 3 : 2;
    std::size_t i = first;
    char32_t value = 0;
    // The loop ends at the first non-digit, the terminating NUL included. The value saturates at
    // kPastUnicode instead of overflowing, so a huge number still fails isXmlChar. "&#x41;" yields
    // 0x41 with length 6, counting the ";".
    for (int digit = digitValue(text[i], hex); digit >= 0; digit = digitValue(text[++i], hex))
        value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), kPastUnicode);
    if (i == first || text[i] != ';')
        return std::nullopt;
    return Reference{value, i + 1};
}

QString referenceFault(const char* text)
{
    // Every position is tried; the first reference to a disallowed character, e.g. "&#0;", is
    // quoted as written.
    for (const char* p = text; *p; ++p) {
        const std::optional<Reference> reference = referenceAt(p);
        if (reference && !isXmlChar(reference->c))
            return QStringLiteral("the character reference %1 stands for a character XML does not allow")
                .arg(QString::fromUtf8(p, qsizetype(reference->length)));
    }
    return {};
}

// Texts and attribute values are where the parser decodes references.
class ReferenceScanner : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        // Returning false stops the traversal, so fault keeps the first reference found in
        // document order; attributes are checked only while no fault is set.
        if (node.type() == pugi::node_pcdata)
            fault = referenceFault(node.value());
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            if (fault.isEmpty())
                fault = referenceFault(attribute.value());
        }
        return fault.isEmpty();
    }

    QString fault;
};

} // namespace

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c < kPastUnicode);
}

QString utf8TextFault(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        const std::optional<DecodedChar> decoded = decodeUtf8At(data, bytes.size(), i);
        if (!decoded)
            return QStringLiteral("the byte %1 at %2 is not valid UTF-8")
                .arg(QStringLiteral("%1").arg(uint(data[i]), 2, 16, QLatin1Char('0')).toUpper(),
                     textPosition(bytes, i));
        if (!isXmlChar(decoded->c))
            return QStringLiteral("the character %1 at %2 is not allowed in XML")
                .arg(codePointName(decoded->c), textPosition(bytes, i));
        i += decoded->length;
    }
    return {};
}

QString textPosition(const QByteArray& utf8, qsizetype offset)
{
    qsizetype line = 1;
    qsizetype column = 1;
    for (qsizetype i = 0; i < offset && i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0U) != 0x80U) {
            // Continuation bytes belong to the character their lead byte started.
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

QString characterReferenceFault(pugi::xml_document& undecoded)
{
    ReferenceScanner scanner;
    undecoded.traverse(scanner);
    return scanner.fault;
}

QString unwritableTextFault(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (!isXmlChar(c))
            return QStringLiteral("the character %1 cannot be written to an XML file").arg(codePointName(c));
    }
    return {};
}

} // namespace korvane
