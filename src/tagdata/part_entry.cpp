/*
 * Builds and splits a part-list entry: a 20-character ordering code padded with NUL characters,
 * then two characters that pack the quantity and edition, then two NULs. The packed word is
 * edition number x 1024 + quantity, and each of its bytes has its nibbles swapped. Editions are
 * the letters A..Z, then AA..BK for numbers 27..63, and number 0 is no edition.
 */
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"
#include "tagdata/decimal_number.h"
#include "tagdata/hex_text.h"

namespace korvane {

namespace {

constexpr int kCodeLength = 20;
constexpr int kMaxQuantity = 1023;
constexpr int kMaxEditionNumber = 63;
constexpr int kLettersPerBlock = 26;

// High and low 4 bits of a byte trade places.
unsigned swapNibbles(unsigned byte)
{
    return ((byte & 0x0FU) << 4) | ((byte >> 4) & 0x0FU);
}

// An empty quantity cell is how a read shows quantity 0.
int quantityOfCell(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const std::optional<std::int32_t> quantity = parseDecimalInteger(text);
    if (!quantity)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return *quantity;
}

} // namespace

QString editionText(int editionNumber)
{
    if (editionNumber < 0 || editionNumber > kMaxEditionNumber)
        throw ConversionError(QStringLiteral("%1 is not an edition number").arg(editionNumber));
    if (editionNumber == 0)
        return {};
    // Example: 27 gives block 1 and last A, so AA; 63 gives block 2 and last K, so BK.
    const int block = (editionNumber - 1) / kLettersPerBlock;
    const QChar last(char16_t('A' + (editionNumber - 1) % kLettersPerBlock));
    return block == 0 ? QString(last) : QString(QChar(char16_t('A' + block - 1))) + last;
}

std::optional<int> editionNumberOf(const QString& edition)
{
    // The search starts at 1, so an empty edition never matches and packQuantityEdition refuses
    // it.
    for (int number = 1; number <= kMaxEditionNumber; ++number) {
        if (editionText(number) == edition)
            return number;
    }
    return std::nullopt;
}

// q = 5, "B": W = 0805, stored as the bytes 80 50.
QString packQuantityEdition(int quantity, const QString& edition)
{
    if (quantity < 0 || quantity > kMaxQuantity)
        throw ConversionError(QStringLiteral("The quantity %1 is outside 0..1023").arg(quantity));
    // Anything but "A".."BK" would spill into the quantity bits or wrap.
    const std::optional<int> number = editionNumberOf(edition);
    if (!number)
        throw ConversionError(QStringLiteral("'%1' is not an edition from A to BK").arg(edition));
    const unsigned word = unsigned(*number) * 1024U + unsigned(quantity);
    QString packed;
    packed += QChar(char16_t(swapNibbles(word >> 8)));
    packed += QChar(char16_t(swapNibbles(word & 0xFFU)));
    return packed;
}

QuantityEdition unpackQuantityEdition(const QString& hex)
{
    // Hex digits 40..43 are the two bytes right after the 20-byte code.
    const std::optional<std::uint64_t> bytes = parseHexDigits(QStringView(hex).mid(40, 4));
    if (hex.size() < 44 || !bytes)
        throw ConversionError(QStringLiteral("'%1' holds no quantity and edition").arg(hex));
    const unsigned word = (swapNibbles(unsigned(*bytes >> 8)) << 8) | swapNibbles(unsigned(*bytes & 0xFFU));
    // The word is at most 0xFFFF, so its edition part is at most 63 and editionText cannot throw
    // here.
    return {word % 1024U, editionText(int(word / 1024U))};
}

bool isUnusedPartEntry(const PartEntry& entry)
{
    return entry.code.isEmpty() && entry.quantity.isEmpty() && entry.edition.isEmpty();
}

QString composePartEntry(const PartEntry& entry)
{
    // An entry with no code and no edition is all zeros, whatever its quantity cell holds.
    if (entry.code.isEmpty() && entry.edition.isEmpty())
        return QString(kPartEntryLength, QChar(0));
    // A longer code would overwrite the packed quantity and edition.
    if (entry.code.size() > kCodeLength)
        throw ConversionError(QStringLiteral("The ordering code '%1' is longer than 20 characters").arg(entry.code));
    return entry.code + QString(kCodeLength - entry.code.size(), QChar(0))
        + packQuantityEdition(quantityOfCell(entry.quantity), entry.edition) + QString(2, QChar(0));
}

PartEntry decomposePartEntry(const QString& hex)
{
    const QuantityEdition packed = unpackQuantityEdition(hex);
    return {hexToPrintableText(hex, kCodeLength),
            packed.quantity == 0 ? QString() : QString::number(packed.quantity), packed.edition};
}

} // namespace korvane
