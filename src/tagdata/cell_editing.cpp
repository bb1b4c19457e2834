/*
 * Decides which grid cells hold editable values and runs the edit cycle on them. doubleClick
 * records a cell's text before an editor opens. checkCellText, at the end of the edit, keeps an
 * accepted text or puts the recorded one back. Both find the cell's parameter through
 * cellParameterIndex, which reads the tags that the catalogue layout gave rows and columns.
 */
#include "tagdata/cell_editing.h"

namespace korvane {

bool isValueCell(int section, int row, int column)
{
    // Row 0 is the header in every grid.
    if (row < 1)
        return false;
    if (section == snPartList)
        return column >= 1 && column <= 3;
    return section >= snMainData && section < snPartList && column == 1;
}

ParameterIndex cellParameterIndex(const Grid& grid, int section, int row, int column)
{
    // The size check keeps a cell outside the grid from reaching the tag lookups.
    if (!isValueCell(section, row, column) || row >= grid.rowCount() || column >= grid.columnCount())
        return -1;
    return section == snPartList ? grid.columnTag(column) : grid.rowTag(row);
}

DoubleClickOutcome CellEditing::doubleClick(const Grid& grid, int section, int row, int column, bool expertMode,
                                            const StatusSink& status)
{
    if (!expertMode || cellParameterIndex(grid, section, row, column) < 0)
        return DoubleClickOutcome::ignored;
    // The text is saved even for DC, and it replaces any earlier save of the same cell.
    saved_[{section, row, column}] = grid.text(row, column);
    if (section != snPartList && grid.rowTag(row) == piDC) {
        if (status)
            status(QStringLiteral("The parameter %1 is a READ ONLY parameters").arg(parameterDef(piDC).code));
        return DoubleClickOutcome::readOnly;
    }
    return DoubleClickOutcome::openEditor;
}

bool CellEditing::hasSavedText(int section, int row, int column) const
{
    return saved_.contains({section, row, column});
}

QString CellEditing::savedText(int section, int row, int column) const
{
    const auto found = saved_.find({section, row, column});
    return found == saved_.end() ? QString() : found->second;
}

void CellEditing::restoreSavedCellText(Grid& grid, int section, int row, int column) const
{
    grid.setText(row, column, savedText(section, row, column));
}

bool CellEditing::checkCellText(Grid& grid, int section, int row, int column, const QString& text,
                                const StatusSink& status) const
{
    const ParameterIndex index = cellParameterIndex(grid, section, row, column);
    if (index < 0)
        return false;
    // The cell changes only after validation has decided, so a refused text never stays visible.
    const bool accepted = validateParameterText(index, text, status);
    if (accepted)
        grid.setText(row, column, text);
    else
        restoreSavedCellText(grid, section, row, column);
    return accepted;
}

} // namespace korvane
