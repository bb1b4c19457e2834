/*
 * Tests importDashboardFile, which asks the operator to confirm and then reads a dashboard XML
 * file into a dashboard's grids. SetUp exports the full dashboard once into fullXml. Most tests
 * build their input from it with fullWith, import it through importBytes, and check the grids and
 * what the RecordingOperator recorded: confirmations, cell changes, progress, boxes and status
 * lines. A refused value is still imported and is reported by one warning naming the first refused
 * field. A file that cannot be read changes no cell and shows an error box.
 */
#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "tagdata/locale_guard.h"
#include "xml/dashboard_xml.h"
#include "xml/xml_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::fullDashboard;
using test::valueCells;
using test::writeFile;

// The full warning with the first refused field's code in brackets; tests compare it character for
// character, CR LF breaks included.
QString invalidDataWarning(const QString& code)
{
    return QStringLiteral("The selected XML file contains some empty, invalid or out of range data (%1).\r\n"
                          "The content has been imported anyway but any writing operation executed \r\n"
                          "with the imported values will be actually forced within the admissable range!")
        .arg(code);
}

class DashboardImport : public ::testing::Test {
protected:
    // Each test starts from a freshly exported full file, so these tests rely on the export
    // producing one.
    void SetUp() override { fullXml = test::exportFullDashboard(dir.filePath("full.xml")); }

    // Imports bytes saved as "in.xml" into `dashboard`.
    ImportResult importBytes(const QByteArray& bytes)
    {
        writeFile(dir.filePath("in.xml"), bytes);
        // Always the same file name, which is why confirmations and status lines say "in.xml".
        return importDashboardFile(dir.filePath("in.xml"), dashboard, op);
    }

    // The full file with one piece of text replaced.
    QByteArray fullWith(const QByteArray& before, const QByteArray& after) const
    {
        // If before is absent the replacement would do nothing and the test would run on the
        // unchanged file, so this is flagged. replace changes every occurrence, so before should
        // be unique in the file.
        EXPECT_TRUE(fullXml.contains(before)) << before.constData();
        return QByteArray(fullXml).replace(before, after);
    }

    void expectWarningFor(const QString& code) const
    {
        // An ASSERT in a void helper only leaves the helper; the calling test goes on with its
        // next check.
        ASSERT_EQ(op.messages.size(), 1);
        EXPECT_EQ(op.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(op.messages[0].text, invalidDataWarning(code));
    }

    QTemporaryDir dir;
    QByteArray fullXml;
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
};

TEST_F(DashboardImport, RoundTripGivesBackEveryValue)
{
    ASSERT_TRUE(importBytes(fullXml));

    EXPECT_EQ(valueCells(dashboard), valueCells(fullDashboard()));
    // One change is recorded for each cell written: 13 MAIN DATA cells, 9 mass rows, 6 geometry
    // rows and 3 per part-list entry.
    EXPECT_EQ(op.cellChanges.size(), 13 + 9 + 6 + 3 * kPartListEntries);
    for (const RecordingOperator::CellChange& change : op.cellChanges)
        EXPECT_EQ(change.text, dashboard.grid(change.section).text(change.row, change.column));
    ASSERT_EQ(op.confirmations.size(), 1);
    EXPECT_EQ(op.confirmations[0].icon, MessageIcon::Question);
    EXPECT_EQ(op.confirmations[0].title, "XML import confirmation");
    EXPECT_EQ(op.confirmations[0].text,
              "Do you want to import the file \"in.xml\" ?\r\nThe full dashboard content will be overwritten.");
    // The viewer gets the file's text, including its last entry.
    EXPECT_TRUE(op.viewerText.contains("<D40>"));
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.status(spOutcome), "FILE \"in.xml\" IMPORTED");
}

TEST_F(DashboardImport, ProgressStepsWrapPastOneHundredAndEndAtOneHundred)
{
    ASSERT_TRUE(importBytes(fullXml));
    // One step for MAIN DATA, one per mass and geometry row, one per entry; 10 each, wrapping.
    QList<int> expected{0};
    for (int step = 1; step <= 1 + 9 + 6 + kPartListEntries; ++step)
        expected << ((step - 1) % 10 + 1) * 10;
    expected << 100;
    EXPECT_EQ(op.progress, expected);
}

TEST_F(DashboardImport, CancelKeepsTheGridsButShowsTheFile)
{
    dashboard = fullDashboard();
    // The confirmation is answered with no. The viewer already holds the file's text, but no cell
    // or progress value is recorded.
    op.queueAnswers({false});
    EXPECT_FALSE(importBytes(fullWith("<Name>Shaft-1/B_2.5</Name>", "<Name>Other</Name>")));
    EXPECT_EQ(valueCells(dashboard), valueCells(fullDashboard()));
    EXPECT_TRUE(op.viewerText.contains("<Name>Other</Name>"));
    EXPECT_TRUE(op.cellChanges.isEmpty());
    EXPECT_TRUE(op.progress.isEmpty());
}

TEST_F(DashboardImport, FirstRefusedFieldIsNamedAndLaterValuesAreStillWritten)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
        const char* code;
    };
    const Case cases[] = {
        {"mass out of range", "<Mass>655.35</Mass>", "<Mass>700.00</Mass>", "M"},
        {"empty ordering code", "<PartListName>PART-005/X</PartListName>", "<PartListName></PartListName>", "D5"},
        {"bad edition", "<Edition>BJ</Edition>", "<Edition>BL</Edition>", "D6"},
        {"date-version of the wrong shape", "<LastEdit>12-07-2023_00-00-00</LastEdit>",
         "<LastEdit>12-07-2023_10-00-00</LastEdit>", "DV"},
        {"missing LastEditVersion", "<LastEditVersion>V. 05</LastEditVersion>", "", "DV"},
    };
    for (const Case& c : cases) {
        dashboard = makeDashboard();
        op.clear();
        // A refused value does not stop the import: it still returns true and reports the file as
        // imported.
        ASSERT_TRUE(importBytes(fullWith(c.before, c.after))) << c.name;
        expectWarningFor(QString::fromLatin1(c.code));
        EXPECT_EQ(op.status(spOutcome), "FILE \"in.xml\" IMPORTED") << c.name;
        // Entry 40, read after every refused field here, is still written.
        EXPECT_EQ(dashboard.grid(snPartList).text(40, 1), fullDashboard().grid(snPartList).text(40, 1)) << c.name;
    }
    // Left by the last case: with LastEditVersion missing, the cell holds LastEdit's text and a
    // space with nothing after it.
    EXPECT_EQ(dashboard.grid(snMainData).text(3, 1), "12-07-2023_00-00-00 ");
}

TEST_F(DashboardImport, OnlyTheFirstRefusalIsCheckedAndReported)
{
    QByteArray bytes = fullWith("<Mass>655.35</Mass>", "<Mass>700.00</Mass>");
    bytes.replace("<Jx>12.3</Jx>", "<Jx>abc</Jx>");
    ASSERT_TRUE(importBytes(bytes));
    expectWarningFor("M");
    // Jx is refused too but is written as it stands, and no status line mentions it, since only
    // the first refusal is checked and reported.
    EXPECT_EQ(dashboard.grid(snMassProperties).text(1, 1), "abc");
    // The status history records the range message for the first refusal before the final imported
    // status.
    EXPECT_TRUE(op.outcomeHistory.contains("Value out of range (inserted: 700.00, range: [0.00,655.35])"));
    EXPECT_FALSE(op.outcomeHistory.join('\n').contains("abc"));
    EXPECT_EQ(op.outcomeHistory.last(), "FILE \"in.xml\" IMPORTED");
}

// A file made under either locale is read under either: a number's point or comma becomes
// the operator's separator in the cell.
TEST_F(DashboardImport, DecimalCommaValuesPassInEitherLocale)
{
    const QByteArray bytes = fullWith("<Mass>655.35</Mass>", "<Mass>12,50</Mass>");
    {
        const test::LocaleGuard locale(test::pointLocale());
        // Under a point locale the comma of "12,50" becomes a point in the cell, without a
        // warning.
        ASSERT_TRUE(importBytes(bytes));
        EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
        EXPECT_EQ(dashboard.grid(snMainData).text(8, 1), "12.50");
    }
    op.clear();
    const test::LocaleGuard locale(test::commaLocale());
    QByteArray commaFile = bytes;
    // Every number of the full file is rewritten with a comma, making a file as a comma-locale
    // export would.
    for (const char* number : {"1.5", "6553.5", "0.0", "12.3", "0.1", "-3276.8", "3276.7", "-3.2768", "3.2767",
                               "0.1234", "100.0", "-20.5", "1.5708", "-1.5708", "0.0000"}) {
        const QByteArray point(number);
        // Only whole element texts, between > and <, are changed, so a number inside a longer
        // value stays as it is.
        commaFile.replace(">" + point + "<", ">" + QByteArray(point).replace('.', ',') + "<");
    }
    ASSERT_TRUE(importBytes(commaFile));
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
    EXPECT_EQ(dashboard.grid(snMassProperties).text(4, 1), "-3276,8");
    op.clear();
    // The original point file read under the comma locale also gives commas in the cells.
    ASSERT_TRUE(importBytes(fullXml));
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
    EXPECT_EQ(dashboard.grid(snMassProperties).text(4, 1), "-3276,8");
    EXPECT_EQ(dashboard.grid(snMainData).text(8, 1), "655,35");
}

TEST_F(DashboardImport, CdataAndMissingElementsAreRead)
{
    // Name is given as CDATA, DiZ is removed and a comment is put inside D7. The CDATA is read as
    // plain text, the missing DiZ leaves an empty cell and the warning, and the comment changes
    // nothing.
    QByteArray bytes = fullWith("<Name>Shaft-1/B_2.5</Name>", "<Name><![CDATA[Shaft 2]]></Name>");
    bytes.replace("<DiZ>0.0</DiZ>", "");
    bytes.replace("<D7>", "<D7><!-- any comment between value elements -->");
    ASSERT_TRUE(importBytes(bytes));
    EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), "Shaft 2");
    EXPECT_EQ(dashboard.grid(snMainData).text(11, 1), "");
    expectWarningFor("DiZ");
}

// A value of only blanks is a value like any other.
TEST_F(DashboardImport, ValuesOfOnlyBlanksAreKept)
{
    QByteArray bytes = fullWith("<Name>Shaft-1/B_2.5</Name>", "<Name>   </Name>");
    bytes.replace("<PartListName>PART-002/X</PartListName>", "<PartListName> </PartListName>");
    ASSERT_TRUE(importBytes(bytes));
    EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), "   ");
    EXPECT_EQ(dashboard.grid(snPartList).text(2, 1), " ");
    EXPECT_TRUE(op.messages.isEmpty());
}

// A user-mode export leaves the three hidden sections empty; the result says which ones are.
TEST_F(DashboardImport, TellsWhichSectionsOfTheFileAreEmpty)
{
    Dashboard userMode = fullDashboard();
    // Three sections are reset to a fresh dashboard's, as a user-mode export would leave them.
    for (const int section : {snMassProperties, snGeomProperties, snPartList})
        userMode.grid(section) = makeDashboard().grid(section);
    ASSERT_TRUE(exportDashboardFile(dir.filePath("user.xml"), test::shippedTemplatePath(), userMode, "", op));
    const QByteArray userFile = test::readFile(dir.filePath("user.xml"));
    // The cases below replace these self-closing forms, so they must exist in the exported text.
    ASSERT_TRUE(userFile.contains("<DZ />") && userFile.contains("<Quantity />"));

    using Sections = std::array<bool, kSectionCount>;
    struct Case {
        const char* name;
        QByteArray bytes;
        Sections empty;
    };
    const Case cases[] = {
        {"full file", fullXml, {false, false, false, false}},
        {"user-mode export", userFile, {false, true, true, true}},
        {"a value of only blanks", QByteArray(userFile).replace("<DZ />", "<DZ> </DZ>"), {false, true, false, true}},
        {"one quantity", QByteArray(userFile).replace("<Quantity />", "<Quantity>0</Quantity>"),
         {false, true, true, false}},
        // Empty means elements there and empty: missing ones were named otherwise.
        {"sections without elements",
         "<R><H/><M><Name>N</Name></M><Mass/><Geo/><Parts><D1><Edition/></D1></Parts></R>", {false, false, false, false}},
        {"some elements missing", "<R><H/><M><LastEdit/><LastEditVersion/></M><Mass/><Geo/><Parts/></R>",
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        dashboard = makeDashboard();
        op.clear();
        const ImportResult result = importBytes(c.bytes);
        ASSERT_TRUE(result.imported) << c.name;
        EXPECT_EQ(result.emptySections, c.empty) << c.name;
    }
    // A cancelled import still returns a result with every section reported as not empty.
    op.clear();
    op.queueAnswers({false});
    EXPECT_EQ(importBytes(fullXml).emptySections, Sections({false, false, false, false}));
}

TEST_F(DashboardImport, AFileThatFailsChangesNoCell)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Every case also changes Name, so any cell written before the failure would show up as a
    // difference from fullDashboard.
    const QByteArray replacedName = fullWith("<Name>Shaft-1/B_2.5</Name>", "<Name>Replaced</Name>");
    const auto replaced = [&replacedName](const QByteArray& before, const QByteArray& after) {
        EXPECT_TRUE(replacedName.contains(before)) << before.constData();
        return QByteArray(replacedName).replace(before, after);
    };
    const Case cases[] = {
        {"four root children", test::replaceElement(replacedName, "PartList")},
        {"nested child element", replaced("<Mass>655.35</Mass>", "<Mass>12.50<b/></Mass>")},
        {"comment and element in a value", replaced("<Jz>6553.5</Jz>", "<Jz>6553.5<!-- note --><i/></Jz>")},
        {"comment in place of the part list", replaced("<PartList>", "<!-- <PartList>").replace("</PartList>", "</PartList> -->")},
        {"not well-formed", replaced("</PartList>", "</PartLists>")},
    };
    for (const Case& c : cases) {
        dashboard = fullDashboard();
        op.clear();
        // Every case is refused as a whole: no cell changes and one error box is shown.
        EXPECT_FALSE(importBytes(c.bytes)) << c.name;
        EXPECT_EQ(valueCells(dashboard), valueCells(fullDashboard())) << c.name;
        EXPECT_TRUE(op.cellChanges.isEmpty()) << c.name;
        ASSERT_EQ(op.messages.size(), 1) << c.name;
        EXPECT_EQ(op.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(op.messages[0].text, "Impossible to read the XML file!");
        EXPECT_EQ(op.status(spOutcome), "XML READING ERROR") << c.name;
    }
}

} // namespace
} // namespace korvane
