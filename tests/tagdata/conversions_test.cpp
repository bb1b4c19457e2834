#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"
#include "locale_guard.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

QString zeros(int bytes)
{
    return QString(2 * bytes, QLatin1Char('0'));
}

// Hex text of a 16-bit value, least significant byte first.
QString littleEndianHex(unsigned value)
{
    return QStringLiteral("%1%2")
        .arg(value & 0xFFU, 2, 16, QLatin1Char('0'))
        .arg(value >> 8, 2, 16, QLatin1Char('0'))
        .toUpper();
}

class BothLocales : public ::testing::TestWithParam<bool> {
protected:
    BothLocales() : locale_(GetParam() ? test::commaLocale() : test::pointLocale()) {}
    // The text with the point replaced by the locale's decimal separator.
    QString local(const char* pointText) const
    {
        return GetParam() ? QString(pointText).replace('.', ',') : QString(pointText);
    }

private:
    test::LocaleGuard locale_;
};

INSTANTIATE_TEST_SUITE_P(Locales, BothLocales, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Comma" : "Point"; });

// Every stored value of every kind of 2-byte number shows exactly and writes back the same bytes.
TEST_P(BothLocales, EveryTwoByteValueRoundTrips)
{
    for (ParameterIndex index : {piID, piM, piDiX, piGx, piRJ1}) {
        for (unsigned value = 0; value <= 0xFFFF; ++value) {
            const QString hex = littleEndianHex(value);
            const QString shown = decodeParameterHex(index, hex);
            ASSERT_EQ(encodeParameterText(index, shown), hex) << parameterDef(index).code << " " << shown.toStdString();
        }
    }
}

struct DecodeCase {
    ParameterIndex index;
    const char* hex;
    const char* shown; // with a point; the comma locale shows a comma instead
};

TEST_P(BothLocales, DecodeShowsExactValues)
{
    const DecodeCase cases[] = {
        {piM, "3930", "123.45"},
        {piDiX, "3930", "1234.5"},
        {piRJ1, "3930", "1.2345"},
        {piCT, "0024F4", "16000000"},
        {piID, "FF00", "255"},
        {piM, "FFFF", "655.35"},
        {piM, "ffff", "655.35"},
        {piGx, "0080", "-3276.8"},
        {piGx, "FFFF", "-0.1"},
        {piRJ1, "0080", "-3.2768"},
        {piCL, "00F42400", "16000000"},
        {piNS, "FFFFFFFF", "-1"},
        {piCL, "80000000", "-2147483648"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(decodeParameterHex(c.index, c.hex), local(c.shown)) << c.hex;
}

TEST(Conversions, DecodeTextsAndDates)
{
    const DecodeCase cases[] = {
        {piDV, "2023071205", "12-07-2023_00-00-00 V. 05"},
        {piDC, "", "--_00-00-00 V. "},
        {piN, "410042", "AB"},
        {piN, "0000000000000000000000000000000000000000", ""},
        {piLink, "433A5C0A41", "C:\\A"},
        {piEDT, "4142", "A"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(decodeParameterHex(c.index, c.hex), c.shown) << c.hex;
}

TEST(Conversions, DecodeRefusesWhatIsNotANumber)
{
    const std::pair<ParameterIndex, const char*> cases[] = {
        {piID, ""}, {piID, "FG00"}, {piM, "FF"}, {piCT, "0024"}, {piCL, ""}, {piCL, "00F424"},
        {piCL, "0x123456"}, {piGx, "+1FF"}, {piID, " FF0"},
    };
    for (const auto& [index, hex] : cases)
        EXPECT_THROW(decodeParameterHex(index, hex), ConversionError) << hex;
}

struct EncodeCase {
    ParameterIndex index;
    const char* text; // with a point; the comma locale types a comma instead
    QString hex;
};

TEST_P(BothLocales, EncodeWritesTagBytes)
{
    const EncodeCase cases[] = {
        {piN, "AB", "4142" + zeros(18)},
        {piN, "", zeros(20)},
        {piGx, "-12.3", "85FF"},
        {piGx, "3276.7", "FF7F"},
        {piGx, "-3276.8", "0080"},
        {piM, "655.35", "FFFF"},
        {piCT, "16000000", "0024F4"},
        {piID, "255", "FF00"},
        {piDV, "12-07-2023_00-00-00 V. 05", "2023071205"},
        // Nearest stored integer, an exact half to the even neighbour, computed in decimal.
        {piM, "1.005", "6400"},
        {piM, "1.015", "6600"},
        {piM, "1.234", "7B00"},
        {piM, "-0.004", "0000"},
        {piID, "12.5", "0C00"},
        {piID, "13.5", "0E00"},
        {piRJ1, "0.00005", "0000"},
        {piRJ1, "0.000050001", "0100"},
        {piRJ1, "0.000009", "0000"},
        {piM, "1e2", "1027"},
        {piM, "+.5", "3200"},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(encodeParameterText(c.index, local(c.text)), c.hex) << c.text;
}

TEST_P(BothLocales, EncodeRefusesValuesThatCannotBeStored)
{
    const std::pair<ParameterIndex, const char*> cases[] = {
        {piM, ""}, {piM, "abc"}, {piM, "1 "}, {piM, "1e"}, {piM, "."}, {piM, "1.000.0"},
        {piM, "1e400"}, {piM, "99999999999999999999"},
        // Beyond the bytes of the row: stored values would wrap into a different number.
        {piM, "655.36"}, {piM, "-0.01"}, {piGx, "3276.8"}, {piGx, "-3276.9"}, {piID, "-1"}, {piID, "65536"},
        {piCT, "16777216"},
        {piCL, "0"}, {piDV, "12-07-2023"}, {piDV, "xx-07-2023_00-00-00 V. 05"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_THROW(encodeParameterText(index, local(text)), ConversionError) << text;
}

TEST(Conversions, OnlyTheLocaleSeparatorIsADecimalSeparator)
{
    {
        test::LocaleGuard locale(test::commaLocale());
        EXPECT_THROW(encodeParameterText(piM, "1.5"), ConversionError);
        EXPECT_THROW(encodeParameterText(piM, "1.000,5"), ConversionError);
    }
    test::LocaleGuard locale(test::pointLocale());
    EXPECT_THROW(encodeParameterText(piM, "1,5"), ConversionError);
}

// Numbers of a file, of the command line or of a values file, made under either locale, take
// the operator's separator; a number never has grouping, so a lone point or comma is decimal.
TEST_P(BothLocales, NumbersFromFilesTakeEitherSeparator)
{
    struct Case {
        ParameterIndex index;
        const char* fileText;
        const char* cellText; // written with a point where the cell has the operator's separator
        bool number;          // a number whose separator follows the locale
    };
    const Case cases[] = {
        {piM, "18.75", "18.75", true},
        {piM, "18,75", "18.75", true},
        {piGx, "-3276,8", "-3276.8", true},
        {piRJ1, "+0,0001", "+0.0001", true},
        {piM, "1,5e1", "1.5e1", true},
        {piM, "7", "7", false},
        // Not numbers in either form: left as they are, for the check to refuse.
        {piM, "1.000,5", "1.000,5", false},
        {piM, "1,2,3", "1,2,3", false},
        {piM, "12.5 kg", "12.5 kg", false},
        {piM, "", "", false},
        // Only scaled rows hold decimals; texts and integers stay as they are.
        {piN, "Shaft 1,5", "Shaft 1,5", false},
        {piID, "1,5", "1,5", false},
        {piCL, "1.0", "1.0", false},
        {piQNT, "5,0", "5,0", false},
    };
    for (const Case& c : cases) {
        const QString cell = c.number ? local(c.cellText) : QString::fromUtf8(c.cellText);
        EXPECT_EQ(cellTextFromFile(c.index, c.fileText), cell) << c.fileText;
        // Back to a point for JSON and point files, whatever the locale.
        EXPECT_EQ(cellTextWithPoint(c.index, cell), QString::fromUtf8(c.cellText)) << c.fileText;
    }
    EXPECT_EQ(encodeParameterText(piM, cellTextFromFile(piM, "655,35")), "FFFF");
    EXPECT_EQ(encodeParameterText(piM, cellTextFromFile(piM, "655.35")), "FFFF");
}

// The bytes of a text that the shown text leaves out, apart from the zero fill at its end.
TEST(Conversions, UnshownBytesAreCountedWithoutTheZeroFill)
{
    struct Case {
        const char* hex;
        int bytes;
        int unshown;
    };
    const Case cases[] = {
        {"4142000000", 5, 0},        // "AB" and its zero fill
        {"0000000000", 5, 0},        // an empty text
        {"4100420000", 5, 1},        // a zero inside the text
        {"4147011B9B", 5, 3},        // control bytes, ESC, a C1 byte
        {"41FF000000", 5, 1},        // 0xFF before the fill
        {"7F7E201F00", 5, 2},        // DEL and a control byte; 0x7E and 0x20 are shown
        {"41FFFFFFFF", 5, 4},        // an erased 0xFF fill is not a zero fill
        {"4142000001", 5, 3},        // the zeros before a last non-zero byte are not a fill
        {"41424344FF", 4, 0},        // only the first byteCount bytes count
        {"", 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unshownByteCount(c.hex, c.bytes), c.unshown) << c.hex;
}

TEST(Conversions, TextBytesAreTheLowEightBitsCutToLength)
{
    EXPECT_EQ(encodeParameterText(piEDT, "AB"), "41");
    EXPECT_EQ(encodeParameterText(piN, QString(21, 'x')), QString(20, 'x').toLatin1().toHex().toUpper());
    EXPECT_EQ(encodeParameterText(piN, QString(QChar(0x141))).left(2), "41");
}

TEST(Conversions, ByteHelpers)
{
    EXPECT_EQ(reverseBytePairs("0024F4", 3), "F42400");
    EXPECT_EQ(reverseBytePairs("0024F4", 0), "");
    EXPECT_EQ(reverseBytePairs("0024", 3), "2400");
    EXPECT_EQ(hexToPrintableText("410042", 3), "AB");
    EXPECT_EQ(hexToPrintableText("411F7F7E20", 5), "A~ ");
    EXPECT_EQ(hexToPrintableText("41ZZ42", 3), "AB");
    EXPECT_EQ(hexToPrintableText("4142", 5), "AB");
    EXPECT_EQ(hexToPrintableText("414", 2), "A");
    EXPECT_EQ(hexToPrintableText("4142", 1), "A");
}

TEST(Conversions, FormatNumberUsesTheLocaleAndTheFormat)
{
    test::LocaleGuard locale(test::commaLocale());
    EXPECT_EQ(formatNumber(655.354, "%.2f"), "655,35");
    EXPECT_EQ(formatNumber(-3276.8, "%.1f"), "-3276,8");
    EXPECT_EQ(formatNumber(16000000, "%.0f"), "16000000");
    EXPECT_THROW(formatNumber(1, "%s"), ConversionError);
}

TEST(PartEntry, EditionTexts)
{
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {62, "BJ"}, {63, "BK"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(editionText(number), text) << number;
    EXPECT_THROW(editionText(64), ConversionError);
    EXPECT_THROW(editionText(-1), ConversionError);
}

QString packedHex(int quantity, const QString& edition)
{
    const QString packed = packQuantityEdition(quantity, edition);
    return QStringLiteral("%1%2")
        .arg(packed[0].unicode(), 2, 16, QLatin1Char('0'))
        .arg(packed[1].unicode(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TEST(PartEntry, PackExamples)
{
    EXPECT_EQ(packedHex(5, "B"), "8050");
    EXPECT_EQ(packedHex(1023, "BJ"), "BFFF");
    EXPECT_EQ(packedHex(0, "A"), "4000");
    EXPECT_EQ(packedHex(5, "AA"), "C650");
}

// Every quantity with every edition an entry can hold comes back unchanged.
TEST(PartEntry, EveryQuantityAndEditionRoundTrips)
{
    for (int number = 1; number <= 63; ++number) {
        const QString edition = editionText(number);
        for (int quantity = 0; quantity <= 1023; ++quantity) {
            const QuantityEdition back = unpackQuantityEdition(zeros(20) + packedHex(quantity, edition) + "0000");
            ASSERT_EQ(back.quantity, unsigned(quantity));
            ASSERT_EQ(back.edition, edition);
        }
        EXPECT_EQ(editionNumberOf(edition), number);
    }
    EXPECT_EQ(packedHex(1023, "BK"), "FFFF");
}

// Values outside 0..1023 and "A".."BK" would spill into the neighbouring bits: refused.
TEST(PartEntry, PackRefusesWhatDoesNotFit)
{
    const std::pair<int, const char*> cases[] = {
        {1024, "A"}, {-1, "A"}, {5, ""}, {5, "BL"}, {5, "CA"}, {5, "a"}, {5, "ba"}, {5, "ABC"},
        {5, "A1"}, {5, "@"}, {5, "["}, {5, " A"},
    };
    for (const auto& [quantity, edition] : cases)
        EXPECT_THROW(packQuantityEdition(quantity, edition), ConversionError) << quantity << edition;
    for (const char* edition : {"", "BL", "a", "AAA"})
        EXPECT_FALSE(editionNumberOf(edition).has_value()) << edition;
}

TEST(PartEntry, Unpack)
{
    EXPECT_EQ(unpackQuantityEdition(zeros(24)).quantity, 0U);
    EXPECT_EQ(unpackQuantityEdition(zeros(24)).edition, "");
    EXPECT_EQ(unpackQuantityEdition(zeros(20) + "ffff").edition, "BK");
    EXPECT_EQ(unpackQuantityEdition(zeros(20) + "ffff").quantity, 1023U);
    for (const QString& hex : {QString(), zeros(20) + "805", zeros(20) + "80ZZ0000"})
        EXPECT_THROW(unpackQuantityEdition(hex), ConversionError) << hex.toStdString();
}

TEST(PartEntry, ComposeAndDecompose)
{
    const QString entry = composePartEntry({"AB-12", "5", "B"});
    const QString hex = encodeParameterText(piD, entry);
    EXPECT_EQ(hex, "41422D3132" + zeros(15) + "8050" + zeros(2));
    const PartEntry back = decomposePartEntry(hex);
    EXPECT_EQ(back.code, "AB-12");
    EXPECT_EQ(back.quantity, "5");
    EXPECT_EQ(back.edition, "B");

    EXPECT_EQ(composePartEntry({"", "7", ""}), QString(24, QChar(0)));
    // A read shows quantity 0 as an empty cell; writing it back keeps quantity 0.
    const PartEntry noQuantity = decomposePartEntry(encodeParameterText(piD, composePartEntry({"X", "", "A"})));
    EXPECT_EQ(noQuantity.quantity, "");
    EXPECT_EQ(noQuantity.edition, "A");
}

TEST(PartEntry, OnlyAnEntryWithThreeEmptyCellsIsUnused)
{
    EXPECT_TRUE(isUnusedPartEntry({"", "", ""}));
    for (const PartEntry& entry : {PartEntry{"X", "", ""}, PartEntry{"", "7", ""}, PartEntry{"", "", "A"},
                                   PartEntry{" ", "", ""}})
        EXPECT_FALSE(isUnusedPartEntry(entry)) << entry.code.toStdString() << entry.quantity.toStdString();
}

TEST(PartEntry, ComposeRefusesBadCells)
{
    const PartEntry cases[] = {
        {"X", "x", "A"}, {"X", "1024", "A"}, {"X", "-1", "A"}, {"X", "5", ""}, {"", "5", "BL"},
        {"X", " 5", "A"}, {QString(21, 'C'), "5", "A"},
    };
    for (const PartEntry& entry : cases)
        EXPECT_THROW(composePartEntry(entry), ConversionError) << entry.quantity.toStdString();
}

} // namespace
} // namespace korvane
