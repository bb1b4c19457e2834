/*
 * Tests the decisions of CellEditing: which double clicks open an editor or are refused as
 * read-only, how a typed text is checked against the catalogue row of its cell, and how the text
 * saved at the double click is put back. Each test builds a dashboard with makeDashboard, calls
 * doubleClick to save the cell's text, then checkCellText or restoreSavedCellText on the same
 * cell. Status messages go to a StatusSink lambda that keeps the last text, and saved texts are
 * kept apart per section, row and column.
 */
#include "tagdata/cell_editing.h"
#include "locale_guard.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane {
namespace {

// One double click and the outcome expected for it, with or without expert mode.
struct DoubleClickCase {
    bool expertMode;
    int section;
    int row;
    int column;
    DoubleClickOutcome outcome;
};

TEST(CellEditing, DoubleClickDecisions)
{
    using enum DoubleClickOutcome;
    // Refused: any click outside expert mode, the header row, main data columns other than the
    // value column, the Item column of the part list and rows past the grid's end (14 in main
    // data, 41 in the part list).
    const DoubleClickCase cases[] = {
        {false, snMainData, 8, 1, ignored},
        {false, snPartList, 1, 1, ignored},
        {true, snMainData, 0, 1, ignored},
        {true, snMainData, 8, 0, ignored},
        {true, snMainData, 8, 2, ignored},
        {true, snMainData, 8, 4, ignored},
        {true, snMainData, 8, 1, openEditor},
        {true, snMainData, 3, 1, openEditor}, // DV
        {true, snMainData, 13, 1, openEditor},
        {true, snMassProperties, 9, 1, openEditor},
        {true, snGeomProperties, 1, 1, openEditor},
        {true, snPartList, 0, 2, ignored},
        {true, snPartList, 5, 0, ignored},
        {true, snPartList, 1, 1, openEditor},
        {true, snPartList, 40, 2, openEditor},
        {true, snPartList, 12, 3, openEditor},
        {true, snMainData, 14, 1, ignored},
        {true, snPartList, 41, 1, ignored},
    };
    const Dashboard dashboard = makeDashboard();
    for (const DoubleClickCase& c : cases) {
        CellEditing editing;
        // Stays empty when no case sends a status message.
        std::optional<QString> panel;
        const auto outcome = editing.doubleClick(dashboard.grid(c.section), c.section, c.row, c.column,
                                                 c.expertMode, [&panel](const QString& t) { panel = t; });
        EXPECT_EQ(outcome, c.outcome) << c.section << "," << c.row << "," << c.column;
        EXPECT_FALSE(panel.has_value());
        // A text is saved only when the editor opens.
        EXPECT_EQ(editing.hasSavedText(c.section, c.row, c.column), c.outcome == openEditor);
    }
}

TEST(CellEditing, CreationDateIsReadOnly)
{
    Dashboard dashboard = makeDashboard();
    Grid& main = dashboard.grid(snMainData);
    main.setText(12, 1, "01-01-2020_00-00-00 V. 01");
    CellEditing editing;
    std::optional<QString> panel;
    // The read-only refusal still saves the cell's text and reports it on the panel.
    EXPECT_EQ(editing.doubleClick(main, snMainData, 12, 1, true, [&panel](const QString& t) { panel = t; }),
              DoubleClickOutcome::readOnly);
    EXPECT_EQ(panel, QString("The parameter DC is a READ ONLY parameters"));
    EXPECT_EQ(editing.savedText(snMainData, 12, 1), "01-01-2020_00-00-00 V. 01");
}

// Escape after an accepted Enter returns to the text of the double click.
TEST(CellEditing, EnterThenEscape)
{
    test::LocaleGuard locale(test::pointLocale());
    Dashboard dashboard = makeDashboard();
    Grid& main = dashboard.grid(snMainData);
    main.setText(8, 1, "1.00");
    CellEditing editing;
    // A non-empty start shows that an accepted text clears the panel.
    QString panel = "earlier";
    const StatusSink sink = [&panel](const QString& t) { panel = t; };
    ASSERT_EQ(editing.doubleClick(main, snMainData, 8, 1, true, sink), DoubleClickOutcome::openEditor);
    EXPECT_TRUE(editing.checkCellText(main, snMainData, 8, 1, "2.50", sink));
    EXPECT_EQ(main.text(8, 1), "2.50");
    EXPECT_EQ(panel, "");
    // Escape goes back to the text saved at the double click, not to the text accepted by Enter.
    editing.restoreSavedCellText(main, snMainData, 8, 1);
    EXPECT_EQ(main.text(8, 1), "1.00");
}

TEST(CellEditing, RefusedTextGoesBackToTheSavedText)
{
    Dashboard dashboard = makeDashboard();
    Grid& parts = dashboard.grid(snPartList);
    parts.setText(3, 3, "B");
    CellEditing editing;
    QString panel;
    const StatusSink sink = [&panel](const QString& t) { panel = t; };
    editing.doubleClick(parts, snPartList, 3, 3, true, sink);
    // The column tag decides the check: EDT in column 3, QNT in column 2.
    EXPECT_FALSE(editing.checkCellText(parts, snPartList, 3, 3, "BL", sink));
    EXPECT_EQ(parts.text(3, 3), "B");
    EXPECT_EQ(panel, "Invalid input: edition valid range from A to BJ (inserted: BL)");
    editing.doubleClick(parts, snPartList, 3, 2, true, sink);
    EXPECT_FALSE(editing.checkCellText(parts, snPartList, 3, 2, "1024", sink));
    // The refused text gives way to the saved text, here empty because this cell was never filled.
    EXPECT_EQ(parts.text(3, 2), "");
    EXPECT_EQ(panel, "Value out of range (inserted: 1024, range: [0,1023])");
}

TEST(CellEditing, SavedTextIsReplacedAtTheNextDoubleClickOnly)
{
    Dashboard dashboard = makeDashboard();
    Grid& main = dashboard.grid(snMainData);
    CellEditing editing;
    main.setText(1, 1, "first");
    editing.doubleClick(main, snMainData, 1, 1, true, {});
    main.setText(1, 1, "second");
    // Outside expert mode the click is ignored and the saved text stays "first".
    editing.doubleClick(main, snMainData, 1, 1, false, {});
    EXPECT_EQ(editing.savedText(snMainData, 1, 1), "first");
    editing.doubleClick(main, snMainData, 1, 1, true, {});
    EXPECT_EQ(editing.savedText(snMainData, 1, 1), "second");
    // Each grid keeps its own saved texts.
    EXPECT_FALSE(editing.hasSavedText(snMassProperties, 1, 1));
}

TEST(CellEditing, RestoreWithoutSavedTextEmptiesTheCell)
{
    Dashboard dashboard = makeDashboard();
    Grid& mass = dashboard.grid(snMassProperties);
    mass.setText(2, 1, "12.0");
    CellEditing editing;
    // With no double click before, there is no saved text, so the cell is emptied.
    editing.restoreSavedCellText(mass, snMassProperties, 2, 1);
    EXPECT_EQ(mass.text(2, 1), "");
}

TEST(CellEditing, CellsWithoutACatalogueRowAreLeftAlone)
{
    Dashboard dashboard = makeDashboard();
    Grid& main = dashboard.grid(snMainData);
    CellEditing editing;
    // Column 3 holds the description and maps to no parameter, so the text is refused and the cell
    // keeps "Name".
    EXPECT_FALSE(editing.checkCellText(main, snMainData, 1, 3, "x", {}));
    EXPECT_EQ(main.text(1, 3), "Name");
    EXPECT_EQ(cellParameterIndex(main, snMainData, 1, 1), piN);
    // In the part list the column tag gives the parameter, so column 1 is CODE on every entry row
    // and the Item column has none.
    EXPECT_EQ(cellParameterIndex(dashboard.grid(snPartList), snPartList, 40, 1), piCODE);
    EXPECT_EQ(cellParameterIndex(dashboard.grid(snPartList), snPartList, 40, 0), -1);
}

} // namespace
} // namespace korvane
