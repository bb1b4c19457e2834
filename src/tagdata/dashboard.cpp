/*
 * Keeps the dashboard's grids, per-row origins and the bytes the current tag held, all as plain
 * data. The index accessors check their bounds and answer an out-of-range index with an empty
 * text, a -1 tag or a None origin instead of failing. setHeld grows a section's list so that it
 * reaches the row. Held bytes belong to one uid: adopting another uid, or learning that the
 * station wrote the current one, forgets them. forgetTags also turns read or written rows stale.
 */
#include "tagdata/dashboard.h"

namespace korvane {

void Grid::resize(int rows, int columns)
{
    // Growing keeps the existing rows and cells, and new rows start with empty cells, tag -1 and
    // origin None; shrinking drops the tail.
    cells.resize(rows);
    for (auto& row : cells)
        row.resize(columns);
    rowTags.resize(rows, -1);
    origins.resize(rows, ValueOrigin::None);
    columnTags.resize(columns, -1);
}

void Grid::setRowCount(int rows)
{
    // An empty grid reports zero columns, so rows added to it have no cells until resize sets a
    // column count.
    resize(rows, columnCount());
}

QString Grid::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return cells[row][column];
}

void Grid::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    cells[row][column] = text;
}

int Grid::rowTag(int row) const
{
    return row >= 0 && row < rowTags.size() ? rowTags[row] : -1;
}

int Grid::columnTag(int column) const
{
    return column >= 0 && column < columnTags.size() ? columnTags[column] : -1;
}

ValueOrigin Grid::origin(int row) const
{
    return row >= 0 && row < origins.size() ? origins[row] : ValueOrigin::None;
}

void Grid::setOrigin(int row, ValueOrigin origin)
{
    if (row >= 0 && row < origins.size())
        origins[row] = origin;
}

void Grid::setAllOrigins(ValueOrigin origin)
{
    origins.fill(origin);
}

HeldBytes TagKnowledge::heldAt(int section, int row) const
{
    if (section < 0 || section >= kSectionCount)
        return {};
    const QVector<HeldBytes>& rows = held.at(std::size_t(section));
    return row >= 0 && row < rows.size() ? rows[row] : HeldBytes{};
}

void TagKnowledge::setHeld(int section, int row, const HeldBytes& bytes)
{
    if (section < 0 || section >= kSectionCount || row < 0)
        return;
    QVector<HeldBytes>& rows = held.at(std::size_t(section));
    if (row >= rows.size())
        rows.resize(row + 1);
    rows[row] = bytes;
}

void TagKnowledge::adoptTag(const QString& tagUid)
{
    // Adopting the same uid again keeps what was held.
    if (tagUid == uid)
        return;
    uid = tagUid;
    for (QVector<HeldBytes>& rows : held)
        rows.clear();
}

void Dashboard::forgetTags(const QStringList& uids)
{
    if (tagKnowledge.uid.isEmpty() || !uids.contains(tagKnowledge.uid))
        return;
    for (QVector<HeldBytes>& rows : tagKnowledge.held)
        rows.clear();
    // Only rows shown as Read or Written become Stale; edited, refused, failed or incomplete rows
    // keep their mark, and the uid itself stays.
    for (Grid& grid : grids)
        for (ValueOrigin& origin : grid.origins)
            if (origin == ValueOrigin::Read || origin == ValueOrigin::Written)
                origin = ValueOrigin::Stale;
}

} // namespace korvane
