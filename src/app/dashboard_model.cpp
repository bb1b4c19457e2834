/*
 * DashboardModel turns one section's grid of a shared Dashboard into a Qt table model, with model
 * row r showing grid row r + 1 because grid row 0 is the header. Typed values come in through
 * setData, which calls setCellText and then setOrigin; each of these emits dataChanged only for
 * the roles it affects. setPalette rebuilds the per-state marks and repaints every cell. data
 * chooses text, tooltip, mark, tint or code-column colours for each role from the row's origin.
 * valueToolTip adds the refusal reason, which it finds by running the row's checks again.
 */
#include "app/dashboard_model.h"

#include "tagdata/cell_editing.h"

#include <QBrush>
#include <QPalette>

namespace korvane {

namespace {

// A 150-character value splits into tooltip lines of 64, 64 and 22 characters.
constexpr qsizetype kToolTipLineLength = 64;

// The words of the check that refuses a value of the row, empty when none does (a date and
// version of the wrong shape is refused without words).
QString refusalReason(const Grid& grid, int section, int row)
{
    // Column 0 is the fixed code column and is never checked. Cells with a negative parameter
    // index have no check and are skipped.
    for (int column = 1; column < grid.columnCount(); ++column) {
        const ParameterIndex index = cellParameterIndex(grid, section, row, column);
        if (index < 0)
            continue;
        QString reason;
        // The sink keeps the words the check would report. The first refusing column ends the
        // search, so its reason is returned even when it is empty, and later columns are not
        // looked at.
        if (!validateParameterText(index, grid.text(row, column), [&reason](const QString& text) { reason = text; }))
            return reason;
    }
    return {};
}

} // namespace

DashboardModel::DashboardModel(Dashboard& dashboard, int section, QObject* parent)
    : QAbstractTableModel(parent), dashboard_(dashboard), section_(section)
{
    // A default palette fills marks_ before any grid hands over its own palette.
    setPalette(QPalette());
}

void DashboardModel::setPalette(const QPalette& palette)
{
    palette_ = palette;
    // marks_ is indexed by the ValueState's integer value, one icon for each of the
    // kValueStateCount states.
    for (int state = 0; state < kValueStateCount; ++state)
        marks_[std::size_t(state)] = valueStateMark(ValueState(state), palette_);
    refreshAll();
}

void DashboardModel::setCellText(int gridRow, int column, const QString& text)
{
    // Row 0 is the header and cannot be set through here. Out-of-range cells are ignored silently.
    if (gridRow < 1 || gridRow >= grid().rowCount() || column < 0 || column >= grid().columnCount())
        return;
    grid().setText(gridRow, column, text);
    const QModelIndex cell = cellIndex(gridRow, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

void DashboardModel::setOrigin(int gridRow, ValueOrigin origin)
{
    // An unchanged origin emits nothing, which spares the row a repaint.
    if (gridRow < 1 || gridRow >= grid().rowCount() || grid().origin(gridRow) == origin)
        return;
    grid().setOrigin(gridRow, origin);
    // The whole row is signalled because the tint covers every column, while the mark sits in
    // column 1.
    emit dataChanged(cellIndex(gridRow, 0), cellIndex(gridRow, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole, Qt::DecorationRole});
}

void DashboardModel::refreshAll()
{
    // An empty model has no valid index(0, 0) to signal.
    if (rowCount() == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DashboardModel::rowCount(const QModelIndex& parent) const
{
    // The header row is not a model row. For example, a grid of 5 rows gives 4 model rows, and a
    // grid with no rows gives 0 rather than -1.
    return parent.isValid() ? 0 : std::max(0, grid().rowCount() - 1);
}

int DashboardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid().columnCount();
}

QVariant DashboardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = gridRow(index);
    const bool valueCell = isValueCell(section_, row, index.column());
    const ValueState state = valueStateOf(origin(row));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(row, index.column());
    case Qt::ToolTipRole:
        return valueCell ? valueToolTip(row, index.column()) : QVariant(cellText(row, index.column()));
    case Qt::DecorationRole:
        // One mark per row, in its first value column.
        return valueCell && index.column() == 1 ? QVariant(marks_[std::size_t(state)]) : QVariant();
    case Qt::BackgroundRole:
        // Column 0 is the fixed code column.
        if (index.column() == 0)
            return palette_.brush(QPalette::Button);
        if (const QColor tint = valueStateTint(state, palette_); tint.isValid())
            return QBrush(tint);
        return {};
    case Qt::ForegroundRole:
        // The fixed column's text on its button-coloured background.
        return index.column() == 0 ? QVariant(palette_.brush(QPalette::ButtonText)) : QVariant();
    default:
        return {};
    }
}

// The value whole (its column may cut it; a long one in lines of a fixed length) and its state
// in words, escaped so that no value turns into markup.
QString DashboardModel::valueToolTip(int gridRow, int column) const
{
    QStringList lines;
    const QString text = cellText(gridRow, column);
    for (qsizetype start = 0; start < text.size(); start += kToolTipLineLength)
        lines.append(text.mid(start, kToolTipLineLength));
    if (const QString words = valueStateWords(origin(gridRow)); !words.isEmpty())
        lines.append(words);
    // Only a refused row's tooltip says why it was refused.
    if (origin(gridRow) == ValueOrigin::Refused)
        if (const QString reason = refusalReason(grid(), section_, gridRow); !reason.isEmpty())
            lines.append(reason);
    if (lines.isEmpty())
        return {};
    // Each line is escaped before the lines are joined, so that only the <br> joiners are markup.
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(QStringLiteral("<br>")));
}

bool DashboardModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !isValueCell(section_, gridRow(index), index.column()))
        return false;
    const QString text = value.toString();
    // The same text returns true but leaves the origin alone, so a commit that changes nothing is
    // not marked as an edit.
    if (text == cellText(gridRow(index), index.column()))
        return true;
    setCellText(gridRow(index), index.column(), text);
    setOrigin(gridRow(index), ValueOrigin::Edited);
    return true;
}

QVariant DashboardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return grid().text(0, section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DashboardModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only value cells are editable, so the view never opens an editor on a code, description or
    // range cell.
    if (isValueCell(section_, gridRow(index), index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

} // namespace korvane
