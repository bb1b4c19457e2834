#pragma once

#include "app/value_state.h"
#include "tagdata/dashboard.h"

#include <QAbstractTableModel>
#include <array>

namespace korvane {

// One grid of the window's dashboard as a table. The dashboard is the one source of truth:
// row 0 of the grid is the header, so model row r shows grid row r + 1. A value the operator
// types (setData) is an edit. Each row shows its value's state: a mark in its first value
// cell, a tint when it could not be read or was refused, and the state in words in the
// tooltip of its value cells, which also show a value whole.
class DashboardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DashboardModel(Dashboard& dashboard, int section, QObject* parent = nullptr);

    int section() const { return section_; }
    Grid& grid() { return dashboard_.grid(section_); }
    const Grid& grid() const { return dashboard_.grid(section_); }

    static int gridRow(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex cellIndex(int gridRow, int column) const { return index(gridRow - 1, column); }

    QString cellText(int gridRow, int column) const { return grid().text(gridRow, column); }
    void setCellText(int gridRow, int column, const QString& text);
    ValueOrigin origin(int gridRow) const { return grid().origin(gridRow); }
    void setOrigin(int gridRow, ValueOrigin origin);
    // The dashboard changed behind the model's back (an import, a clear).
    void refreshAll();
    // The grid's palette: the tints and marks are drawn for it.
    void setPalette(const QPalette& palette);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString valueToolTip(int gridRow, int column) const;

    Dashboard& dashboard_;
    int section_;
    QPalette palette_;
    // The marks by ValueState, drawn once per palette.
    std::array<QIcon, kValueStateCount> marks_;
};

} // namespace korvane
