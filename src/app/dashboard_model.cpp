#include "app/dashboard_model.h"

#include "tagdata/cell_editing.h"

#include <QBrush>
#include <QPalette>

namespace korvane {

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

void DashboardModel::refreshAll()
{
    if (rowCount() == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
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
    // The tooltip shows a long text that its column cuts.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return cellText(gridRow(index), index.column());
    // Column 0 is the fixed code column.
    if (role == Qt::BackgroundRole && index.column() == 0)
        return QPalette().brush(QPalette::Button);
    return {};
}

bool DashboardModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !isValueCell(section_, gridRow(index), index.column()))
        return false;
    setCellText(gridRow(index), index.column(), value.toString());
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
