/*
 * Exercises the parameter checks: validateParameterText for edited cells, checkParameterText as
 * the shared rule for files and the command line, and the helpers that report excess decimals,
 * rounded texts and lossy storage above Latin-1. Each case passes a lambda sink that records the
 * last status text. This lets a test tell an accepted value that cleared the panel with an empty
 * text from one the check never touched. Locale-dependent cases run under LocaleGuard, because
 * both the accepted separator and the numbers inside messages follow the default QLocale. Messages
 * are compared word for word, so any change to their wording must be mirrored in these tables.
 */
#include "tagdata/validation.h"
#include "locale_guard.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include "tagdata/conversions.h"

#include <optional>

namespace korvane {
namespace {

// A null pointer marks "sink never called", so it cannot be confused with an expected empty text,
// which means the panel was cleared.
constexpr const char* kUntouched = nullptr;

// One row: the catalogue parameter, the text given, whether the check passes, and what the panel
// must end up holding.
struct ValidationCase {
    ParameterIndex index;
    QString text;
    bool accepted;
    const char* panel; // what status panel 3 holds afterwards; kUntouched: the check left it alone
};

// Runs the check with a panel that starts with an earlier text.
void expectCase(const ValidationCase& c)
{
    // Stays empty only if the sink is never called; any call fills it, even a call with an empty
    // text.
    std::optional<QString> panel;
    const bool accepted = validateParameterText(c.index, c.text, [&panel](const QString& text) { panel = text; });
    // The index and text are streamed so a failing row in the tables below can be found.
    EXPECT_EQ(accepted, c.accepted) << c.index << " " << c.text.toStdString();
    // panel is dereferenced only in the failure message, which gtest builds only when the
    // expectation fails, that is, when panel holds a value.
    if (c.panel == kUntouched)
        EXPECT_FALSE(panel.has_value()) << c.index << " " << c.text.toStdString() << " -> " << panel->toStdString();
    else
        EXPECT_EQ(panel.value_or("(untouched)"), QString::fromUtf8(c.panel)) << c.index << " " << c.text.toStdString();
}

TEST(Validation, Texts)
{
    // piN accepts up to 20 characters, and an empty piN passes without touching the panel, while
    // piCODE needs at least one character. Format errors name the refused character: a non-Latin-1
    // letter, an emoji, a tab, a comma or a colon. piLink accepts backslashes, spaces, dots,
    // underscores and hyphens, but not a drive colon.
    const ValidationCase cases[] = {
        {piN, "Shaft-1/B_2.5", true, ""},
        {piN, "", true, kUntouched},
        {piN, QString(20, 'a'), true, ""},
        {piN, QString(21, 'a'), false, "Text length exceeds allowed limit (detected: 21, min: 0, max: 20)"},
        {piLink, "C:\\docs\\part", false, "Format error: invalid char :"},
        {piLink, "\\\\server\\docs folder\\a_b-c.d", true, ""},
        {piN, QString::fromUtf8("Pi\u00e8ce"), false, "Format error: invalid char \u00e8"},
        {piN, QString::fromUtf8("A\U0001F600"), false, "Format error: invalid char \U0001F600"},
        {piN, "A\tB", false, "Format error: invalid char \t"},
        {piDU, "a,b", false, "Format error: invalid char ,"},
        {piCODE, "", false, "Text length exceeds allowed limit (detected: 0, min: 1, max: 20)"},
        {piCODE, "AB-12", true, ""},
        {piD, "x:", false, "Format error: invalid char :"},
    };
    for (const ValidationCase& c : cases)
        expectCase(c);
}

// Every edition a part entry can hold, "BK" included: a tag can carry it.
TEST(Validation, Editions)
{
    // BK is accepted although the refusal message states the range as A to BJ.
    for (const char* edition : {"A", "Z", "AA", "AZ", "BA", "BJ", "BK"})
        expectCase({piEDT, edition, true, ""});
    // Lower case, digits, symbols and mixed case all get the edition message. The expected text is
    // built with arg from the same edition.
    for (const char* edition : {"BL", "CA", "a", "A1", "@", "Ba"})
        expectCase({piEDT, edition, false,
                    QStringLiteral("Invalid input: edition valid range from A to BJ (inserted: %1)").arg(edition).toUtf8()});
    // For the empty and three-letter texts, the length message is shown rather than the edition
    // range.
    expectCase({piEDT, "", false, "Text length exceeds allowed limit (detected: 0, min: 1, max: 2)"});
    expectCase({piEDT, "ABC", false, "Text length exceeds allowed limit (detected: 3, min: 1, max: 2)"});
}

TEST(Validation, Integers)
{
    // piID takes 0 to 255, with an optional plus sign. A leading blank, decimals and an empty text
    // fail conversion. 2147483648 is past 32-bit int and also fails conversion, but -2147483648
    // still converts and is then refused by the range. Counters piCT and piCL top out at 16000000
    // in the cell check.
    const ValidationCase cases[] = {
        {piID, "255", true, ""},
        {piID, "+0", true, ""},
        {piID, "256", false, "Value out of range (inserted: 256, range: [0,255])"},
        {piID, "-1", false, "Value out of range (inserted: -1, range: [0,255])"},
        {piID, "12.5", false, "Conversion error: input must be an unsigned integer number ('12.5' is not a valid integer value)"},
        {piID, "", false, "Conversion error: input must be an unsigned integer number ('' is not a valid integer value)"},
        {piID, " 5", false, "Conversion error: input must be an unsigned integer number (' 5' is not a valid integer value)"},
        {piID, "2147483648", false, "Conversion error: input must be an unsigned integer number ('2147483648' is not a valid integer value)"},
        {piID, "-2147483648", false, "Value out of range (inserted: -2147483648, range: [0,255])"},
        {piQNT, "0", true, ""},
        // How a read shows quantity 0.
        {piQNT, "", true, ""},
        {piQNT, "1023", true, ""},
        {piQNT, "1024", false, "Value out of range (inserted: 1024, range: [0,1023])"},
        {piCT, "16000000", true, ""},
        {piCL, "16000001", false, "Value out of range (inserted: 16000001, range: [0,16000000])"},
        {piNS, "0", true, ""},
    };
    for (const ValidationCase& c : cases)
        expectCase(c);
}

TEST(Validation, ScaledNumbersWithAPoint)
{
    // Holds the C locale for the whole test; the guard's destructor restores the earlier default.
    test::LocaleGuard locale(test::pointLocale());
    // piM spans 0.00 to 655.35 and its messages print two decimals, so 655.354 is refused yet
    // shown as 655.35, and -0.001 shows as -0.00. A comma, an empty text and 1e400, which is
    // beyond double range, fail conversion. 6.5535e2 and 0.0000001 pass. piGx keeps one decimal
    // over -3276.8 to 3276.7, and piRJ1 keeps four over -3.2768 to 3.2767.
    const ValidationCase cases[] = {
        {piM, "655.35", true, ""},
        {piM, "1.234", true, ""},
        {piM, "0", true, ""},
        {piM, "655.36", false, "Value out of range (inserted: 655.36, range: [0.00,655.35])"},
        // Refused by its value, shown with two decimals.
        {piM, "655.354", false, "Value out of range (inserted: 655.35, range: [0.00,655.35])"},
        {piM, "655.3500000000000001", false, "Value out of range (inserted: 655.35, range: [0.00,655.35])"},
        {piM, "-0.001", false, "Value out of range (inserted: -0.00, range: [0.00,655.35])"},
        {piM, "-0.0000001", false, "Value out of range (inserted: -0.00, range: [0.00,655.35])"},
        {piM, "0.0000001", true, ""},
        {piM, "abc", false, "Conversion error: input must be an number ('abc' is not a valid floating point value)"},
        {piM, "", false, "Conversion error: input must be an number ('' is not a valid floating point value)"},
        {piM, "1,5", false, "Conversion error: input must be an number ('1,5' is not a valid floating point value)"},
        {piM, "1e400", false, "Conversion error: input must be an number ('1e400' is not a valid floating point value)"},
        {piM, "6.5535e2", true, ""},
        {piGx, "-3276.8", true, ""},
        {piGx, "3276.7", true, ""},
        {piGx, "-3276.9", false, "Value out of range (inserted: -3276.9, range: [-3276.8,3276.7])"},
        {piGx, "3276.8", false, "Value out of range (inserted: 3276.8, range: [-3276.8,3276.7])"},
        {piRJ1, "-3.2768", true, ""},
        {piRJ1, "-3.27681", false, "Value out of range (inserted: -3.2768, range: [-3.2768,3.2767])"},
        {piDiX, "6553.5", true, ""},
        {piJz, "6553.51", false, "Value out of range (inserted: 6553.5, range: [0.0,6553.5])"},
    };
    for (const ValidationCase& c : cases)
        expectCase(c);
}

TEST(Validation, ScaledNumbersWithAComma)
{
    // Under the German locale, input and the range bounds in messages use commas. A point, or a
    // point used as a grouping separator, fails conversion.
    test::LocaleGuard locale(test::commaLocale());
    const ValidationCase cases[] = {
        {piM, "655,35", true, ""},
        {piM, "655,36", false, "Value out of range (inserted: 655,36, range: [0,00,655,35])"},
        {piM, "1.5", false, "Conversion error: input must be an number ('1.5' is not a valid floating point value)"},
        {piM, "1.000,5", false, "Conversion error: input must be an number ('1.000,5' is not a valid floating point value)"},
        {piGx, "-3276,8", true, ""},
        {piR1, "3,2768", false, "Value out of range (inserted: 3,2768, range: [-3,2768,3,2767])"},
    };
    for (const ValidationCase& c : cases)
        expectCase(c);
}

TEST(Validation, DateVersions)
{
    // The shape is DD-MM-YYYY_00-00-00, a space, a character, a point, a space and two digits.
    // Digits are not range-checked (99-99-9999 passes) and X may stand for V. A nonzero time, a
    // trailing blank or a wrong separator is refused quietly. A field that does not parse as an
    // integer names its text instead, such as '1-' for a one-digit day or '' when the text ends
    // early.
    const ValidationCase cases[] = {
        {piDV, "12-07-2023_00-00-00 V. 05", true, kUntouched},
        {piDC, "12-07-2023_00-00-00 V. 05", true, kUntouched},
        {piDV, "12-07-2023_00-00-00 X. 05", true, kUntouched},
        {piDV, "99-99-9999_00-00-00 V. 99", true, kUntouched},
        {piDV, "12-07-2023_10-00-00 V. 05", false, kUntouched},
        {piDV, "12-07-2023_00-00-00 V. 05 ", false, kUntouched},
        {piDV, "12/07-2023_00-00-00 V. 05", false, kUntouched},
        {piDV, "12-07-2023_00-00-00 V, 05", false, kUntouched},
        {piDV, "1-07-2023_00-00-00 V. 05", false,
         "Conversion error: input must be a valid integer number ('1-' is not a valid integer value)"},
        {piDV, "12-07", false, "Conversion error: input must be a valid integer number ('' is not a valid integer value)"},
        {piDV, "", false, "Conversion error: input must be a valid integer number ('' is not a valid integer value)"},
        {piDV, "12-07-2023_00-00-00 V. x5", false,
         "Conversion error: input must be a valid integer number ('x5' is not a valid integer value)"},
        // Numbers with a sign, which the tag's decimal digits cannot hold.
        {piDV, "+1-07-2023_00-00-00 V. 05", false, kUntouched},
        {piDV, "12-07-2023_00-00-00 V. -5", false, kUntouched},
        {piDC, "12-+7-2023_00-00-00 V. 05", false, kUntouched},
        {piDV, "12-07--023_00-00-00 V. 05", false, kUntouched},
    };
    for (const ValidationCase& c : cases)
        expectCase(c);
}

// The rule for files and the command line: the cell check, but a counter takes any 32-bit
// integer or nothing, since a write only resets it and a tag's counter may be past its range.
TEST(Validation, SharedRuleTakesAnyWholeNumberForACounter)
{
    struct CounterCase {
        const char* text;
        bool accepted;
    };
    // Past the cell range, negative, empty and 2147483647 all pass. Text, decimals, 2147483648, a
    // leading blank and exponent form do not.
    const CounterCase counters[] = {
        {"16000001", true}, {"-1", true}, {"", true}, {"0", true}, {"2147483647", true},
        {"abc", false}, {"1.5", false}, {"2147483648", false}, {" 1", false}, {"1e3", false},
    };
    // Both counters, piCL and piNS, follow the same rule.
    for (ParameterIndex index : {piCL, piNS}) {
        for (const CounterCase& c : counters) {
            std::optional<QString> panel;
            EXPECT_EQ(checkParameterText(index, c.text, [&panel](const QString& shown) { panel = shown; }), c.accepted)
                << c.text;
            // An accepted counter leaves the sink untouched, whereas validateParameterText clears
            // the panel with an empty text for an accepted counter such as piNS "0".
            if (c.accepted)
                EXPECT_FALSE(panel.has_value()) << c.text;
            else
                EXPECT_EQ(panel.value_or("(untouched)"),
                          QStringLiteral("Conversion error: input must be an integer number "
                                         "('%1' is not a valid integer value)").arg(c.text));
        }
    }
    // Other parameters keep the cell check under the shared rule: BK passes and a signed version
    // is refused quietly.
    const ValidationCase others[] = {
        {piM, "abc", false, "Conversion error: input must be an number ('abc' is not a valid floating point value)"},
        {piEDT, "BK", true, ""},
        {piDV, "12-07-2023_00-00-00 V. -5", false, kUntouched},
        {piN, "Shaft", true, ""},
    };
    for (const ValidationCase& c : others) {
        std::optional<QString> panel;
        EXPECT_EQ(checkParameterText(c.index, c.text, [&panel](const QString& text) { panel = text; }), c.accepted)
            << c.text.toStdString();
        // An untouched sink maps to the same placeholder on both sides, so one comparison covers
        // rows of both kinds.
        EXPECT_EQ(panel.value_or("(untouched)"), c.panel == kUntouched ? "(untouched)" : QString::fromUtf8(c.panel));
    }
}

TEST(Validation, NoCatalogueRowIsRefusedSilently)
{
    // -1 and kParameterCount lie just outside the catalogue; both are refused without any message.
    for (ParameterIndex index : {-1, kParameterCount})
        expectCase({index, "1", false, kUntouched});
}

TEST(Validation, WorksWithoutASink)
{
    // A default-constructed sink is accepted, and the result is still returned.
    EXPECT_FALSE(validateParameterText(piM, "abc", {}));
    EXPECT_TRUE(validateParameterText(piN, "abc", {}));
}

// A number from a file, --set or a values file, as it arrives (with either decimal separator):
// taken as it stands, refused (no number, grouped), or taken only when rounding is asked for,
// then stored as the rounded text.
TEST(Validation, NumbersFromOutsideAreTakenOnlyAsTheTagStoresThem)
{
    struct Case {
        ParameterIndex index;
        const char* given;
        bool valid;          // the shared check passes it
        const char* rounded; // what the tag would hold when it has too many decimals; "" when none
    };
    // Ties go to the even digit in every row here: 1.25 becomes 1.2, 1.35 becomes 1.4 and 0.12345
    // becomes 0.1234. -0.05 becomes 0.0 without its sign. A trailing zero (1.20) and exponent
    // forms worth at most one decimal (12e-1, 1.25e1 = 12.5) need no rounding, but 125e-2 does.
    const Case cases[] = {
        {piDiX, "1.2", true, ""},
        {piDiX, "1,2", true, ""},
        {piDiX, "1.25", true, "1.2"},
        {piDiX, "1.35", true, "1.4"},
        {piDiX, "1.20", true, "1.2"},
        // A German 1234 or an English grouped 1,234: too many decimals, never 1.2 silently.
        {piDiX, "1.234", true, "1.2"},
        {piDiX, "1,234", true, "1.2"},
        {piDiX, "12e-1", true, ""},
        {piDiX, "1.25e1", true, ""},
        {piDiX, "125e-2", true, "1.2"},
        {piGx, "-0.05", true, "0.0"},
        {piM, "1.5", true, ""},
        {piM, "1.234", true, "1.23"},
        {piRJ1, "0.1234", true, ""},
        {piRJ1, "0.12345", true, "0.1234"},
        {piRJ1, "0.12355", true, "0.1236"},
        // Grouped numbers are refused whatever the parameter.
        {piJx, "1.234,5", false, ""},
        {piJx, "1,234.5", false, ""},
        {piJx, "1 234", false, ""},
        {piJx, "1'234", false, ""},
        // Integers and texts are never rounded.
        {piID, "12", true, ""},
        {piID, "12.5", false, ""},
        {piN, "1.25", true, ""},
    };
    // The table runs under both locales. Under the comma locale the expected rounded text takes a
    // comma, since cellTextFromFile is expected to give the cell's separator.
    for (const bool comma : {false, true}) {
        const test::LocaleGuard locale(comma ? test::commaLocale() : test::pointLocale());
        for (const Case& c : cases) {
            // Every check below sees the text in its cell form, not as the file gave it.
            const QString text = cellTextFromFile(c.index, QString::fromLatin1(c.given));
            QString rounded = QString::fromLatin1(c.rounded);
            if (comma)
                rounded.replace(QLatin1Char('.'), QLatin1Char(','));
            // The helpers must agree. A rounded text exists exactly when excessDecimalsProblem
            // reports a problem, and namesExcessDecimals recognizes that report.
            EXPECT_EQ(parameterTextProblem(c.index, text).isEmpty(), c.valid) << c.given << " comma " << comma;
            EXPECT_EQ(roundedNumberText(c.index, text), rounded) << c.given << " comma " << comma;
            EXPECT_EQ(excessDecimalsProblem(c.index, text).isEmpty(), rounded.isEmpty()) << c.given;
            EXPECT_EQ(namesExcessDecimals(excessDecimalsProblem(c.index, text)), !rounded.isEmpty()) << c.given;
        }
    }
    // The message names the given text, its decimal count, the parameter, the decimals kept and
    // the stored result.
    EXPECT_EQ(excessDecimalsProblem(piDiX, QStringLiteral("1.25")),
              QStringLiteral("1.25 has 2 decimals, DiX keeps 1: it would be stored as 1.2"));
}

TEST(Validation, TextsAboveLatin1AreNamedWithWhatTheirBytesHold)
{
    // An empty result means nothing would be lost in storage.
    EXPECT_EQ(lossyTextStoredAs(QStringLiteral("Shaft-1")), QString());
    // Latin-1 letters are refused by the check but stored as they stand.
    EXPECT_EQ(lossyTextStoredAs(QString::fromUtf8("Gr\u00F6\u00DFe")), QString());
    // Characters above U+00FF yield the text that would be stored in their place.
    EXPECT_EQ(lossyTextStoredAs(QString::fromUtf8("\u0160koda-\u0141o\u017Cysko")), QStringLiteral("`koda-Ao|ysko"));
}

} // namespace
} // namespace korvane
