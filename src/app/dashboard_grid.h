#pragma once

#include "app/dashboard_model.h"
#include "tagdata/cell_editing.h"
#include "tagdata/validation.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QTableView>
#include <functional>


namespace korvane {

// The in-place editor of a grid: a line edit whose text the cell follows while it is typed.
// Enter, Escape and the loss of focus go to the grid instead of the usual commit and close.
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellEditorDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(editor_.data()); }
    void forgetEditor();

signals:
    void enterPressed();
    void escapePressed();
    // Tab or Shift+Tab (backward) in the editor: the focus leaves the grid.
    void tabPressed(bool backward);
    void focusLost(const QString& text);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Held as a QObject: the filter still sees the editor's events while it is being destroyed,
    // when it is no longer a QLineEdit.
    mutable QPointer<QObject> editor_;
};

// One dashboard grid (jvsgMainData, ...): a table over its section of the dashboard with the
// operator's cell editing. Editing opens by a double click, F2 or typing on a value cell while
// editingEnabled says so (expert mode, no command running).
class DashboardGrid : public QTableView {
    Q_OBJECT
public:
    DashboardGrid(DashboardModel* model, std::function<bool()> editingEnabled, StatusSink status,
                  QWidget* parent = nullptr);

    using QTableView::edit;

    DashboardModel* dashboardModel() const { return model_; }
    bool editingAllowed() const { return editingAllowed_; }
    bool editorOpen() const;
    // The open cell editor, or null.
    QLineEdit* cellEditor() const { return delegate_->editor(); }
    // Makes (gridRow, column) the current cell.
    void setCurrentCell(int gridRow, int column);
    // Closes the editor and disallows editing (a click in the grid).
    void stopEditing();
    // Ends an open edit as a click elsewhere does (its text checked) before a command starts, so
    // that the command works on the text and its end does not reopen the edit's check.
    void finishEditing() { leaveEditor(); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    void startEditing();
    // The checks of a double click on index; true when the editor may open.
    bool beginEdit(const QModelIndex& index);
    // Ends an edit by a click or a move of the current cell.
    void leaveEditor();
    void judgeLeftText(int gridRow, int column);
    void closeCellEditor();
    // Checks text for the cell; a refused text gives way to the cell's saved text.
    void checkCell(int gridRow, int column, const QString& text);
    void restoreSavedCellText();
    // A text given back leaves the row's value where it came from before the edit.
    void restoreSavedOrigin(int gridRow);
    // Shows the dashboard's text of the cell in the grid and in an open editor.
    void showCellText(int gridRow, int column);
    void onEnter();
    void onEscape();
    void onTab(bool backward);
    void onFocusLost(const QString& text);
    void setColumnWidths();
    void fitColumns();

    DashboardModel* model_;
    CellEditorDelegate* delegate_;
    std::function<bool()> editingEnabled_;
    StatusSink status_;
    bool editingAllowed_ = false;
    CellEditing editing_;
    QPair<int, int> editedCell_{-1, -1};
    ValueOrigin savedOrigin_ = ValueOrigin::None;
    // Columns of a section grid: value, description, range and format.
    static constexpr int kValueColumn = 1;
    static constexpr int kDescriptionColumn = 3;
    static constexpr int kRangeColumn = 4;
    QVector<int> naturalWidths_;
    int valueWidthWanted_ = 0;
    bool fittingColumns_ = false;
    bool operatorSizedColumns_ = false;
};

} // namespace korvane
