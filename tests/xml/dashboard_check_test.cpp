/*
 * Tests checkDashboardFile, which reads a dashboard XML file and returns one finding line per
 * invalid, missing or misplaced field, and compares it with importDashboardFile so both apply one
 * rule. Each test starts from a fresh export of the full dashboard, edits its bytes by text
 * replacement or test::replaceElement, and checks the result. The check helper writes the result
 * to in.xml. Import steps read that same in.xml, so check must run first. Further tests cover
 * comments and processing instructions in values, empty sections, either decimal separator, excess
 * decimals and characters above Latin-1.
 */
#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"
#include "tagdata/locale_guard.h"
#include "xml/xml_test_files.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::readFile;
using test::writeFile;

class DashboardCheck : public ::testing::Test {
protected:
    // Each test gets a new temporary directory and a newly exported full file, so edits never
    // carry over between tests.
    void SetUp() override { fullXml = test::exportFullDashboard(dir.filePath("full.xml")); }

    // Always overwrites the same in.xml. Tests that import afterwards read the file the last call
    // wrote.
    QStringList check(const QByteArray& bytes)
    {
        writeFile(dir.filePath("in.xml"), bytes);
        return checkDashboardFile(dir.filePath("in.xml"));
    }

    QTemporaryDir dir;
    QByteArray fullXml;
};

TEST_F(DashboardCheck, AValidFileHasNoFindings)
{
    // The untouched export is the baseline every other test edits.
    EXPECT_EQ(check(fullXml), QStringList());
}

// QByteArray::replace changes every occurrence, so lowering BJ hits every entry that holds it.
// Findings come in file order: main data, mass values, then part-list entries by number, with
// D17's missing line between D13 and D20.
TEST_F(DashboardCheck, ListsEveryInvalidOrMissingFieldInFileOrder)
{
    QByteArray bytes = fullXml;
    bytes.replace("<LastEditVersion>V. 05</LastEditVersion>", "");
    bytes.replace("<Mass>655.35</Mass>", "<Mass>700.00</Mass>");
    bytes.replace("<CreationDate>01-01-2020_00-00-00</CreationDate>", "<CreationDate>1-01-2020_00-00-00</CreationDate>");
    bytes.replace("<Link>", "<Link>C:");
    bytes.replace("<Jx>12.3</Jx>", "<Jx>abc</Jx>");
    bytes.replace("<Quantity>75</Quantity>", "<Quantity>1024</Quantity>");
    bytes.replace("<PartListName>PART-005/X</PartListName>", "");
    bytes = test::replaceElement(bytes, "D17");
    bytes.replace("<Edition>BJ</Edition>", "<Edition>bj</Edition>");

    // Main-data fields carry their element name and catalogue code, Jx only its name, and
    // part-list fields their entry and element.
    EXPECT_EQ(check(bytes),
              QStringList({
                  "LastEditVersion (DV): missing element",
                  "Mass (M): Value out of range (inserted: 700.00, range: [0.00,655.35])",
                  "CreationDate/CreationVersion (DC): Conversion error: input must be a valid integer number "
                  "('1-' is not a valid integer value)",
                  "Link (Link): Format error: invalid char :",
                  "Jx: Conversion error: input must be an number ('abc' is not a valid floating point value)",
                  "D3 Quantity: Value out of range (inserted: 1024, range: [0,1023])",
                  "D5 PartListName: missing element",
                  "D6 Edition: Invalid input: edition valid range from A to BJ (inserted: bj)",
                  "D13 Edition: Invalid input: edition valid range from A to BJ (inserted: bj)",
                  "D17: missing element",
                  "D20 Edition: Invalid input: edition valid range from A to BJ (inserted: bj)",
                  "D27 Edition: Invalid input: edition valid range from A to BJ (inserted: bj)",
                  "D34 Edition: Invalid input: edition valid range from A to BJ (inserted: bj)",
              }));
}

TEST_F(DashboardCheck, DateVersionOfTheWrongShapeIsNamed)
{
    QByteArray bytes = fullXml;
    bytes.replace("<LastEdit>12-07-2023_00-00-00</LastEdit>", "<LastEdit>12-07-2023_10-00-00</LastEdit>");
    // LastEdit and LastEditVersion are checked as one text joined by a space, so the message names
    // both elements and shows the joined value.
    EXPECT_EQ(check(bytes), QStringList({"LastEdit/LastEditVersion (DV): Format error: expected "
                                         "DD-MM-YYYY_00-00-00 V. xx (inserted: 12-07-2023_10-00-00 V. 05)"}));
}

TEST_F(DashboardCheck, UnusedEntriesAreAcceptedButHalfFilledOnesAreNot)
{
    QByteArray bytes = fullXml;
    // D2 with all three values empty is unused and accepted. Emptying only D4's PartListName makes
    // that entry half-filled, so the empty name is a length finding.
    bytes = test::replaceElement(bytes, "D2", "<D2><PartListName/><Quantity></Quantity><Edition/></D2>");
    bytes.replace("<PartListName>PART-004/X</PartListName>", "<PartListName></PartListName>");
    EXPECT_EQ(check(bytes),
              QStringList({"D4 PartListName: Text length exceeds allowed limit (detected: 0, min: 1, max: 20)"}));
}

// The check lists a field exactly when the import warns about it: one rule for both.
TEST_F(DashboardCheck, CheckAndImportAgree)
{
    const QString dvFormat = QStringLiteral("LastEdit/LastEditVersion (DV): Format error: expected "
                                            "DD-MM-YYYY_00-00-00 V. xx (inserted: %1)");
    struct Case {
        const char* name;
        QByteArray element; // the first element of this name is replaced
        QByteArray replacement;
        QStringList lines;
        const char* warnedCode; // empty: no warning
    };
    // A quantity alone makes an entry half-filled, so both empty texts are flagged. Counters
    // follow the shared rule. Text, CDATA and a comment join into one value: "1", "0" and "0" read
    // as 100, within 0 to 1023.
    const Case cases[] = {
        {"unused entry", "D3", "<D3><PartListName/><Quantity></Quantity><Edition/></D3>", {}, ""},
        {"entry with a quantity only", "D3", "<D3><PartListName/><Quantity>7</Quantity><Edition/></D3>",
         {"D3 PartListName: Text length exceeds allowed limit (detected: 0, min: 1, max: 20)",
          "D3 Edition: Text length exceeds allowed limit (detected: 0, min: 1, max: 2)"},
         "D3"},
        {"used entry with quantity 0 shown empty", "Quantity", "<Quantity></Quantity>", {}, ""},
        {"edition BK", "Edition", "<Edition>BK</Edition>", {}, ""},
        {"write counter past the range", "WriteOperations", "<WriteOperations>16000001</WriteOperations>", {}, ""},
        {"negative work counter", "WorkCycle", "<WorkCycle>-1</WorkCycle>", {}, ""},
        {"empty counter", "WorkCycle", "<WorkCycle></WorkCycle>", {}, ""},
        {"counter that is not a number", "WorkCycle", "<WorkCycle>abc</WorkCycle>",
         {"WorkCycle (CL): Conversion error: input must be an integer number ('abc' is not a valid integer value)"},
         "CL"},
        {"counter with decimals", "WriteOperations", "<WriteOperations>5.0</WriteOperations>",
         {"WriteOperations (NS): Conversion error: input must be an integer number ('5.0' is not a valid integer value)"},
         "NS"},
        {"mass with a decimal comma", "Mass", "<Mass>655,35</Mass>", {}, ""},
        {"comment in a value", "Jz", "<Jz><!-- kg m2 -->6553.5</Jz>", {}, ""},
        {"text, CDATA and a comment make one value", "Quantity", "<Quantity>1<![CDATA[0]]><!-- c -->0</Quantity>", {}, ""},
        {"version with a sign", "LastEditVersion", "<LastEditVersion>V. -5</LastEditVersion>",
         {dvFormat.arg("12-07-2023_00-00-00 V. -5")}, "DV"},
        {"day with a sign", "LastEdit", "<LastEdit>+1-07-2023_00-00-00</LastEdit>",
         {dvFormat.arg("+1-07-2023_00-00-00 V. 05")}, "DV"},
    };
    // check writes in.xml first, then the import reads that same file into a fresh dashboard.
    for (const Case& c : cases) {
        const QByteArray bytes = test::replaceElement(fullXml, c.element, c.replacement);
        EXPECT_EQ(check(bytes), c.lines) << c.name;
        Dashboard dashboard = makeDashboard();
        RecordingOperator op;
        ASSERT_TRUE(importDashboardFile(dir.filePath("in.xml"), dashboard, op)) << c.name;
        // Only the first recorded message is inspected. It must name the code in the form data
        // (code).
        const QString warning = op.messages.isEmpty() ? QString() : op.messages[0].text;
        if (QByteArray(c.warnedCode).isEmpty())
            EXPECT_TRUE(warning.isEmpty()) << c.name << ": " << warning.toStdString();
        else
            EXPECT_TRUE(warning.contains(QStringLiteral("data (%1).").arg(c.warnedCode)))
                << c.name << ": " << warning.toStdString();
    }
}

TEST_F(DashboardCheck, StructureFaultsAreListedWithTheValues)
{
    QByteArray bytes = fullXml;
    // A child element inside a value is reported as a structure fault at its field, not as a value
    // error.
    bytes.replace("<Mass>655.35</Mass>", "<Mass>12.50<b/></Mass>");
    EXPECT_EQ(check(bytes), QStringList({"Mass (M): element Mass holds an element instead of a text"}));
    // As the expected message shows, replaceElement without a replacement drops PartList, leaving
    // the root with four children.
    EXPECT_EQ(check(test::replaceElement(fullXml, "PartList")),
              QStringList({"PART LIST section (child element 5 of the root): missing, the root has fewer than 5 "
                           "child elements"}));
}

// A comment or processing instruction is no element wherever it stands: the file reads as
// the same file without them.
TEST_F(DashboardCheck, CommentsAnywhereChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray before; // the first occurrence of this text gets the comment in front
        QByteArray comment;
    };
    // Comments go before the root's first child, between sections, between and inside values, and
    // into an empty value.
    const Case cases[] = {
        {"before the header", "<Header", "<!-- exported at the line -->"},
        {"before every section", "<MassProperties>", "<!-- a --><?pi b?><!-- c -->"},
        {"before the part list", "<PartList>", "<!-- parts -->"},
        {"between value elements", "<Mass>", "<!-- kg -->"},
        {"inside an entry", "<Quantity>", "<!-- pieces -->"},
        {"inside a value, before its text", "655.35</Mass>", "<!-- kg -->"},
        {"inside a value, after its text", "</Mass>", "<!-- kg -->"},
        {"inside an empty value", "</LastEdit>", "<!-- not yet -->"},
    };
    QByteArray emptyLastEdit = fullXml;
    emptyLastEdit.replace("<LastEdit>12-07-2023_00-00-00</LastEdit>", "<LastEdit></LastEdit>");
    for (const Case& c : cases) {
        // The empty-value case starts from an empty LastEdit, so its comment stands in an element
        // with no text.
        const QByteArray base = QByteArray(c.name).contains("empty value") ? emptyLastEdit : fullXml;
        QByteArray bytes = base;
        const qsizetype at = bytes.indexOf(c.before);
        ASSERT_GE(at, 0) << c.name;
        bytes.insert(at, c.comment);
        // The findings must equal the base file's, whatever they are.
        EXPECT_EQ(check(bytes), check(base)) << c.name;
        writeFile(dir.filePath("with.xml"), bytes);
        writeFile(dir.filePath("without.xml"), base);
        Dashboard with = makeDashboard();
        Dashboard without = makeDashboard();
        // One recorder serves both imports; only the cells read are compared.
        RecordingOperator op;
        ASSERT_TRUE(importDashboardFile(dir.filePath("with.xml"), with, op)) << c.name;
        ASSERT_TRUE(importDashboardFile(dir.filePath("without.xml"), without, op)) << c.name;
        EXPECT_EQ(test::valueCells(with), test::valueCells(without)) << c.name;
    }
}

// A user-mode export holds MAIN DATA only: its empty sections are left alone, as a write of
// the file leaves them, unless a write names them.
TEST_F(DashboardCheck, EmptySectionsAreLeftAloneUnlessNamed)
{
    // Blank grids replace three sections, so only MAIN DATA holds values, as in a user-mode
    // export.
    Dashboard userMode = test::fullDashboard();
    userMode.grid(snMassProperties) = makeDashboard().grid(snMassProperties);
    userMode.grid(snGeomProperties) = makeDashboard().grid(snGeomProperties);
    userMode.grid(snPartList) = makeDashboard().grid(snPartList);
    RecordingOperator op;
    ASSERT_TRUE(exportDashboardFile(dir.filePath("user.xml"), test::shippedTemplatePath(), userMode, "", op));
    const QString path = dir.filePath("user.xml");
    // Without a section list, the empty sections are skipped and no finding is made.
    EXPECT_EQ(checkDashboardFile(path), QStringList());

    // The flags select sections: naming the mass section turns its nine empty values into
    // findings, Jx first, and naming geometry gives six.
    const QStringList massChecked = checkDashboardFile(path, {false, true, false, false});
    ASSERT_EQ(massChecked.size(), 9);
    EXPECT_EQ(massChecked[0], "Jx: Conversion error: input must be an number ('' is not a valid floating point value)");
    EXPECT_EQ(checkDashboardFile(path, {false, false, true, false}).size(), 6);
    // Unused entries are never checked: naming the empty part list finds nothing.
    EXPECT_EQ(checkDashboardFile(path, {false, false, false, true}), QStringList());

    // A section with one value is no longer empty: its other values are checked.
    QByteArray one = readFile(path);
    // The export writes empty values as self-closing elements; the replacement below relies on
    // that form.
    ASSERT_TRUE(one.contains("<Gx />"));
    writeFile(dir.filePath("one.xml"), one.replace("<Gx />", "<Gx>1.5</Gx>"));
    // Filling Gx makes the mass section non-empty, so its other eight values are found without
    // naming it.
    EXPECT_EQ(checkDashboardFile(dir.filePath("one.xml")).size(), 8);
}

// A file made under a comma locale is read under a point locale and the other way round: the
// cells take the operator's separator.
TEST_F(DashboardCheck, FilesOfEitherLocaleAreReadUnderEither)
{
    // All four pairings of the locale a file is exported under and the locale it is read under.
    for (const bool commaFile : {true, false}) {
        for (const bool commaReader : {true, false}) {
            QByteArray bytes;
            {
                // This guard's scope ends after the export, so the reader's guard below starts
                // from the default locale.
                const test::LocaleGuard locale(commaFile ? test::commaLocale() : test::pointLocale());
                RecordingOperator op;
                ASSERT_TRUE(exportDashboardFile(dir.filePath("made.xml"), test::shippedTemplatePath(),
                                                test::localized(test::fullDashboard()), "", op));
                bytes = readFile(dir.filePath("made.xml"));
            }
            EXPECT_EQ(bytes.contains("<Mass>655,35</Mass>"), commaFile);
            const test::LocaleGuard locale(commaReader ? test::commaLocale() : test::pointLocale());
            EXPECT_EQ(check(bytes), QStringList()) << commaFile << commaReader;
            Dashboard dashboard = makeDashboard();
            RecordingOperator op;
            ASSERT_TRUE(importDashboardFile(dir.filePath("in.xml"), dashboard, op));
            EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
            // Cells must equal the dashboard localized for the reader's locale, whichever
            // separator the file used.
            EXPECT_EQ(test::valueCells(dashboard), test::valueCells(test::localized(test::fullDashboard())))
                << commaFile << commaReader;
        }
    }
}

// "Empty" means elements there and empty: a section whose elements all have other names is
// refused with one line naming what it holds, not left alone as empty.
TEST_F(DashboardCheck, ASectionWithoutItsElementsIsNamedWithWhatItHolds)
{
    // Lower-casing main-data names keeps the section's shape but removes every expected element
    // name.
    QByteArray lowerCase = fullXml;
    for (const char* name : {"Name", "Description", "LastEdit", "LastEditVersion", "ID", "TargetCycle", "WorkCycle",
                             "WriteOperations", "Mass", "DiX", "DiY", "DiZ", "CreationDate", "CreationVersion", "Link"}) {
        const QByteArray upper(name);
        lowerCase.replace("<" + upper + ">", "<" + upper.toLower() + ">");
        lowerCase.replace("</" + upper + ">", "</" + upper.toLower() + ">");
        // Self-closing forms are lowered too, as the export writes empty values that way.
        lowerCase.replace("<" + upper + " />", "<" + upper.toLower() + " />");
    }
    // Swaps the byte ranges of the mass and geometric sections, so each position holds the other
    // section's elements.
    const qsizetype massStart = fullXml.indexOf("<MassProperties>");
    const qsizetype geometryStart = fullXml.indexOf("<GeometricProperties>");
    const qsizetype geometryEnd = fullXml.indexOf("</GeometricProperties>") + qsizetype(std::strlen("</GeometricProperties>"));
    const QByteArray swapped = fullXml.left(massStart) + fullXml.mid(geometryStart, geometryEnd - geometryStart)
        + fullXml.mid(massStart, geometryStart - massStart) + fullXml.mid(geometryEnd);
    QByteArray renamed = fullXml;
    // Renames D1 to D40, leaving the part list with forty elements of other names.
    for (int entry = 40; entry >= 1; --entry) {
        renamed.replace("<D" + QByteArray::number(entry) + ">", "<Entry" + QByteArray::number(entry) + ">");
        renamed.replace("</D" + QByteArray::number(entry) + ">", "</Entry" + QByteArray::number(entry) + ">");
    }
    QByteArray emptyMass = test::replaceElement(fullXml, "MassProperties", "<MassProperties/>");
    // A finding lists the first six names held, then counts the rest: 15 main-data names give "and
    // 9 more", 40 entries give "and 34 more".
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"names in lower case", lowerCase,
         {"MAIN DATA section (child element 2 of the root): none of its elements is there; it holds name, "
          "description, lastedit, lasteditversion, id, targetcycle and 9 more instead"}},
        {"mass and geometry swapped", swapped,
         {"MASS PROPERTIES section (child element 3 of the root): none of its elements is there; it holds DX, DY, "
          "DZ, R1, R2, R3 instead",
          "GEOMETRIC PROPERTIES section (child element 4 of the root): none of its elements is there; it holds Jx, "
          "Jy, Jz, Gx, Gy, Gz and 3 more instead"}},
        {"entries renamed", renamed,
         {"PART LIST section (child element 5 of the root): none of its elements is there; it holds Entry1, Entry2, "
          "Entry3, Entry4, Entry5, Entry6 and 34 more instead"}},
        {"section without children", emptyMass,
         {"MASS PROPERTIES section (child element 3 of the root): none of its elements is there; it holds no "
          "element"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(c.bytes), c.lines) << c.name;
        // sectionsWithoutElementsIn reports exactly these lines on its own.
        EXPECT_EQ(sectionsWithoutElementsIn(dir.filePath("in.xml")), c.lines) << c.name;
        // Naming the section changes nothing: it holds no value to check.
        EXPECT_EQ(checkDashboardFile(dir.filePath("in.xml"), {true, true, true, true}), c.lines) << c.name;
    }
}

// A number with more decimals than its parameter keeps is refused at its line and column, or
// taken rounded and noted so.
TEST_F(DashboardCheck, ANumberWithTooManyDecimalsIsRefusedAtItsPlaceUnlessRounded)
{
    QByteArray bytes = fullXml;
    bytes.replace("<DiX>1.5</DiX>", "<DiX>1.25</DiX>");
    bytes.replace("<Jy>0.1</Jy>", "<Jy>1.234</Jy>");
    // Gives the 1-based line and column of the tag's first occurrence. Lines count newlines before
    // it; columns count from the last newline, or from the file start when none precedes it.
    const auto placeOf = [&bytes](const QByteArray& tag) {
        const qsizetype at = bytes.indexOf(tag);
        const qsizetype lineStart = bytes.lastIndexOf('\n', at) + 1;
        return QStringLiteral("line %1, column %2").arg(bytes.left(at).count('\n') + 1).arg(at - lineStart + 1);
    };
    // Each finding starts with its place and names the decimals given and kept.
    EXPECT_EQ(check(bytes), QStringList({placeOf("<DiX>") + ": DiX (DiX): 1.25 has 2 decimals, DiX keeps 1: it would be "
                                                            "stored as 1.2",
                                         placeOf("<Jy>") + ": Jy: 1.234 has 3 decimals, Jy keeps 1: it would be stored "
                                                           "as 1.2"}));
    QStringList rounded;
    // With rounding allowed and a list to fill, there are no findings. Each rounded value is
    // listed with its place and stored text.
    EXPECT_EQ(checkDashboardFile(dir.filePath("in.xml"), {}, true, &rounded), QStringList());
    EXPECT_EQ(rounded, QStringList({placeOf("<DiX>") + ": DiX stored as 1.2", placeOf("<Jy>") + ": Jy stored as 1.2"}));
}

// Every field with characters above U+00FF is named, with what forcing it would store.
TEST_F(DashboardCheck, EveryTextAboveLatin1IsNamedWithWhatItWouldStore)
{
    QByteArray bytes = fullXml;
    // These replacements insert UTF-8 bytes for characters above U+00FF into two main-data texts
    // and D2's name.
    bytes.replace("<Name>Shaft-1/B_2.5</Name>", "<Name>\xC5\xA0koda-\xC5\x81o\xC5\xBCysko</Name>");
    bytes.replace("<Description>Main drive shaft</Description>", "<Description>\xC5\xA0koda</Description>");
    bytes.replace("<PartListName>PART-002/X</PartListName>", "<PartListName>\xC5\x81o\xC5\xBCysko</PartListName>");
    // Each finding joins the format error with what keeping only the low byte would store.
    const QString above = QStringLiteral("; characters above U+00FF keep only their low byte: it would be stored as ");
    EXPECT_EQ(check(bytes), QStringList({QString::fromUtf8("Name (N): Format error: invalid char \xC5\xA0") + above
                                             + "`koda-Ao|ysko",
                                         QString::fromUtf8("Description (DU): Format error: invalid char \xC5\xA0") + above
                                             + "`koda",
                                         QString::fromUtf8("D2 PartListName: Format error: invalid char \xC5\x81") + above
                                             + "Ao|ysko"}));
}

// Blanks beside a comment in a value are part of the value; blanks between elements are not.
TEST_F(DashboardCheck, BlanksBesideACommentInAValueAreKept)
{
    QByteArray bytes = fullXml;
    // Blanks before the comment, and around the processing instruction and comment, stay in the
    // value.
    bytes.replace("<Name>Shaft-1/B_2.5</Name>", "<Name>  <!-- x -->AB</Name>");
    bytes.replace("<Description>Main drive shaft</Description>", "<Description>A <?pi?> B <!-- y --> </Description>");
    EXPECT_EQ(check(bytes), QStringList());
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
    ASSERT_TRUE(importDashboardFile(dir.filePath("in.xml"), dashboard, op));
    // The Name and Description values read back into rows 1 and 2, column 1, of the main grid with
    // their blanks.
    EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), QStringLiteral("  AB"));
    EXPECT_EQ(dashboard.grid(snMainData).text(2, 1), QStringLiteral("A  B  "));
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
}

} // namespace
} // namespace korvane
