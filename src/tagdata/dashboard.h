#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>

namespace korvane {

// Page index of a section's tab; also the index of its grid in a Dashboard.
enum SectionNumber : int {
    snMainData = 0,
    snMassProperties = 1,
    snGeomProperties = 2,
    snPartList = 3,
};
constexpr int kSectionCount = 4;

// The section's caption as its tab and every message name it: "MAIN DATA", ..., "PART LIST".
QString sectionCaption(int section);

// Where the value of a row came from. A row whose read failed keeps that mark until the
// operator edits, imports or clears it: its (empty) text is never a value to write. Written:
// a write stored the row and the reader acknowledged every frame. Refused: the operator left
// a text in the cell that its check refuses; it stays visible and is never written. Stale: the
// text was read or written, but the tag may hold another value since (a write moves the writing
// counter; the station wrote the tag): unknown until read. MayBeIncomplete: a write of the row
// was cut short, so the tag may hold all, part or none of it.
enum class ValueOrigin : std::uint8_t {
    None,
    Read,
    ReadFailed,
    Edited,
    Imported,
    Cleared,
    Written,
    Refused,
    Stale,
    MayBeIncomplete,
};

// One grid of the dashboard as plain data: cell texts, row tags (section grids, attached
// to column 0) and column tags (part list, attached to the header row). A tag of -1 is none.
struct Grid {
    QVector<QVector<QString>> cells; // [row][column]
    QVector<int> rowTags;
    QVector<int> columnTags;
    QVector<ValueOrigin> origins; // [row]: the row's value (a part-list row: its entry)
    int currentRow = 1;
    int currentColumn = 1;

    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return cells.isEmpty() ? 0 : int(cells.front().size()); }
    void resize(int rows, int columns);
    void setRowCount(int rows);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    int rowTag(int row) const;
    int columnTag(int column) const;
    ValueOrigin origin(int row) const;
    void setOrigin(int row, ValueOrigin origin);
    // Every row of the grid.
    void setAllOrigins(ValueOrigin origin);
};

// What a tag held for one row: the row's bytes as upper-case hex (a counter: its 8 digits).
struct HeldBytes {
    QString hex; // empty: not known
    // Learnt from a read; otherwise from a write the reader acknowledged.
    bool fromRead = false;

    bool known() const { return !hex.isEmpty(); }
    bool operator==(const HeldBytes&) const = default;
};

// The tag whose values are on the dashboard and, per row, what it held at its last read or
// acknowledged write. A row whose value differs from what the tag held is a changed value.
struct TagKnowledge {
    // Empty: the values came from a file or were typed; they belong to no tag.
    QString uid;
    std::array<QVector<HeldBytes>, kSectionCount> held; // [section][row]

    HeldBytes heldAt(int section, int row) const;
    void setHeld(int section, int row, const HeldBytes& bytes);
    // The values are now those of the tag uid: what another tag held is forgotten.
    void adoptTag(const QString& tagUid);
};

// The four grids of the operator's dashboard, the active tab and which tabs are shown.
struct Dashboard {
    std::array<Grid, kSectionCount> grids;
    int activeSection = snMainData;
    std::array<bool, kSectionCount> sectionVisible{true, false, false, false};
    TagKnowledge tagKnowledge;

    Grid& grid(int section) { return grids.at(std::size_t(section)); }
    const Grid& grid(int section) const { return grids.at(std::size_t(section)); }
    // The tags uids were written elsewhere (by the station): when the values are one of theirs,
    // what it held is forgotten (the next write reads it anew) and a value shown as read from it
    // or written to it is stale.
    void forgetTags(const QStringList& uids);
};

// The last identified tag.
struct TagIdentity {
    QString tagTypeStr;
    QString tagUIdStr;
};

} // namespace korvane
