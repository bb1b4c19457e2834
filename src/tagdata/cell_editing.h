#pragma once

#include "tagdata/catalogue.h"
#include "tagdata/dashboard.h"
#include "tagdata/validation.h"

#include <QString>
#include <map>
#include <tuple>

namespace korvane {

// Value cells: column 1 of a section grid, columns 1..3 of the part list, never the header row.
bool isValueCell(int section, int row, int column);
// Catalogue row of a value cell: the row tag in a section grid, the column tag in the part list;
// -1 for any other cell.
ParameterIndex cellParameterIndex(const Grid& grid, int section, int row, int column);

enum class DoubleClickOutcome {
    ignored,    // user mode, header row or a cell that is not a value cell
    readOnly,   // DC: the read-only message is in the status panel, no editor
    openEditor, // allow editing and open the cell editor
};

// Widget-free editing state of the four grids: the text each value cell held at its latest
// accepted double click, and the checks that end an edit.
class CellEditing {
public:
    // Decides a double click on a cell (after the window has closed any editor); remembers the
    // cell's text as its saved text when the cell is a value cell in expert mode.
    DoubleClickOutcome doubleClick(const Grid& grid, int section, int row, int column, bool expertMode,
                                   const StatusSink& status);

    bool hasSavedText(int section, int row, int column) const;
    // The saved text, or the empty text when the cell has none.
    QString savedText(int section, int row, int column) const;
    // Puts the saved text back into the cell, or empties the cell when it has none.
    void restoreSavedCellText(Grid& grid, int section, int row, int column) const;

    // Enter, or the editor losing the focus: checks text against the cell's catalogue row.
    // An accepted text is kept in the cell; a refused one is replaced by the saved text.
    // A cell without a catalogue row is left alone and gives false.
    bool checkCellText(Grid& grid, int section, int row, int column, const QString& text,
                       const StatusSink& status) const;

private:
    std::map<std::tuple<int, int, int>, QString> saved_;
};

} // namespace korvane
