#include "app/dashboard_model.h"

#include "tagdata/cell_editing.h"

#include <QBrush>
#include <QColor>
#include <QPalette>

namespace korvane {

namespace {
// A pale amber: noticeable beside the white rows without shouting.
const QColor kReadFailedTint(255, 240, 200);
} // namespace

DashboardModel::DashboardModel(Dashboard& dashboard, int section, QObject* parent)
    : QAbstractTableModel(parent), dashboard_(dashboard), section_(section)
{
}

void DashboardModel::setCellText(int gridRow, int column, const QString& text)
{
    if (gridRow < 1 || gridRow >= grid().rowCount() || column < 0 || column >= grid().columnCount())
        return;
    grid().setText(gridRow, column, text);
    const QModelIndex cell = cellIndex(gridRow, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

void DashboardModel::setOrigin(int gridRow, ValueOrigin origin)
{
    if (gridRow < 1 || gridRow >= grid().rowCount() || grid().origin(gridRow) == origin)
        return;
    grid().setOrigin(gridRow, origin);
    emit dataChanged(cellIndex(gridRow, 0), cellIndex(gridRow, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
}

void DashboardModel::refreshAll()
{
    if (rowCount() == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DashboardModel::rowCount(const QModelIndex& parent) const
{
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
    const bool readFailed = origin(gridRow(index)) == ValueOrigin::ReadFailed;
    if (role == Qt::ToolTipRole && readFailed)
        return QStringLiteral("Could not be read from the tag: this value is unknown");
    // The tooltip shows a long text that its column cuts.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return cellText(gridRow(index), index.column());
    // Column 0 is the fixed code column.
    if (role == Qt::BackgroundRole && index.column() == 0)
        return QPalette().brush(QPalette::Button);
    if (role == Qt::BackgroundRole && readFailed)
        return QBrush(kReadFailedTint);
    return {};
}

bool DashboardModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !isValueCell(section_, gridRow(index), index.column()))
        return false;
    const QString text = value.toString();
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
    if (isValueCell(section_, gridRow(index), index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

} // namespace korvane
