/*
 * Clears worksheet cells on the dashboard only, never on the tag, and only after the operator
 * answers a warning question: the current row, the active section's grid, or every section. Each
 * cleared row has its value cells emptied and its origin set to Cleared, first on the dashboard
 * and then through the operator, so that the window applies the same change.
 */
#include "commands/commands.h"

#include "commands/reading.h"
#include "tagdata/catalogue.h"

namespace korvane {

namespace {

const QString kConfirmTitle = QStringLiteral("Confirmation request");

bool askToClear(Operator& op, const QString& question)
{
    return op.confirm(Question::ClearContent, MessageIcon::Warning, kConfirmTitle, question);
}

// Value cells: column 1 of a data grid, columns 1..3 of the part list.
void clearGridRow(Dashboard& dashboard, Operator& op, int section, int row)
{
    // The part list clears its three value columns; every other grid clears only column 1, and
    // column 0 is never touched.
    const int lastColumn = section == snPartList ? 3 : 1;
    for (int column = 1; column <= lastColumn; ++column) {
        dashboard.grid(section).setText(row, column, QString());
        op.cellTextChanged(section, row, column, QString());
    }
    dashboard.grid(section).setOrigin(row, ValueOrigin::Cleared);
    op.valueOriginChanged(section, row, ValueOrigin::Cleared);
}

void clearGridContent(Dashboard& dashboard, Operator& op, int section)
{
    // Starts at row 1, so row 0 is never cleared; a grid with one row or none clears nothing.
    for (int row = 1; row < dashboard.grid(section).rowCount(); ++row)
        clearGridRow(dashboard, op, section, row);
}

} // namespace

void clearParameterContent(Dashboard& dashboard, Operator& op)
{
    const int section = resolveTargetGrid(dashboard);
    const Grid& grid = dashboard.grid(section);
    const int row = grid.currentRow;
    // No current row, or one outside the grid: nothing is asked and nothing is cleared.
    if (row <= 0 || row >= grid.rowCount())
        return;
    QString question;
    if (section == snPartList) {
        // Part-list rows are named by row number: row 5 asks about D5.
        question = QStringLiteral("Do you really want to clear the content of the parameter D%1?").arg(row);
    } else {
        const int index = grid.rowTag(row);
        // A row tag outside the catalogue returns silently, without a question.
        if (index < 0 || index >= kParameterCount)
            return;
        question = QStringLiteral("Do you really want to clear the content of the parameter %1?")
                       .arg(QLatin1String(parameterDef(index).code));
    }
    if (askToClear(op, question))
        clearGridRow(dashboard, op, section, row);
}

void clearSectionContent(Dashboard& dashboard, Operator& op)
{
    if (askToClear(op, QStringLiteral("Do you really want to clear the content of the active section worksheet?")))
        clearGridContent(dashboard, op, resolveTargetGrid(dashboard));
}

void clearFullContent(Dashboard& dashboard, Operator& op)
{
    if (!askToClear(op, QStringLiteral("Do you really want to clear ALL the worksheets content?")))
        return;
    // One answer covers every section; a refusal clears none of them.
    for (int section = 0; section < kSectionCount; ++section)
        clearGridContent(dashboard, op, section);
}

} // namespace korvane
