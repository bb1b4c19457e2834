#include "app/dashboard_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace korvane {

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The cell follows the editor's text while it is typed.
    connect(editor, &QLineEdit::textEdited, this, [this, editor] {
        emit const_cast<CellEditorDelegate*>(this)->commitData(editor);
    });
    editor_ = editor;
    return editor;
}

void CellEditorDelegate::forgetEditor()
{
    editor_ = nullptr;
}

bool CellEditorDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (object != editor_.data())
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit enterPressed();
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit escapePressed();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        if (const auto* line = qobject_cast<QLineEdit*>(object))
            emit focusLost(line->text());
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

DashboardGrid::DashboardGrid(DashboardModel* model, std::function<bool()> editingEnabled, StatusSink status,
                             QWidget* parent)
    : QTableView(parent), model_(model), delegate_(new CellEditorDelegate(this)),
      editingEnabled_(std::move(editingEnabled)), status_(std::move(status))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setColumnWidths();
    connect(delegate_, &CellEditorDelegate::enterPressed, this, &DashboardGrid::onEnter);
    connect(delegate_, &CellEditorDelegate::escapePressed, this, &DashboardGrid::onEscape);
    connect(delegate_, &CellEditorDelegate::focusLost, this, &DashboardGrid::onFocusLost);
}

void DashboardGrid::setColumnWidths()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    resizeColumnsToContents();
    // Value columns start wide enough for typical texts; the fixed columns fit their contents.
    const bool partList = model_->section() == snPartList;
    setColumnWidth(1, partList ? 280 : 320);
    if (partList)
        setColumnWidth(2, std::max(columnWidth(2), 100));
    for (int column = 0; column < model_->columnCount(); ++column)
        setColumnWidth(column, columnWidth(column) + 12);
}

bool DashboardGrid::editorOpen() const
{
    return delegate_->editor() != nullptr;
}

void DashboardGrid::setCurrentCell(int gridRow, int column)
{
    setCurrentIndex(model_->cellIndex(gridRow, column));
}

void DashboardGrid::closeCellEditor()
{
    QLineEdit* editor = delegate_->editor();
    if (!editor)
        return;
    // Forgotten first: the focus leaving the closed editor is no loss of focus to test.
    delegate_->forgetEditor();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DashboardGrid::stopEditing()
{
    closeCellEditor();
    editingAllowed_ = false;
}

void DashboardGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    stopEditing();
}

void DashboardGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    startEditing();
}

void DashboardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    stopEditing();
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        model_->grid().currentRow = DashboardModel::gridRow(current);
        model_->grid().currentColumn = current.column();
    }
}

void DashboardGrid::startEditing()
{
    stopEditing();
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const int row = DashboardModel::gridRow(index);
    const auto outcome =
        editing_.doubleClick(model_->grid(), model_->section(), row, index.column(), editingEnabled_(), status_);
    if (outcome != DoubleClickOutcome::openEditor)
        return;
    editingAllowed_ = true;
    editedCell_ = {row, index.column()};
    savedOrigin_ = model_->origin(row);
    edit(index);
}

void DashboardGrid::showCellText(int gridRow, int column)
{
    const QString text = model_->cellText(gridRow, column);
    model_->setCellText(gridRow, column, text);
    QLineEdit* editor = delegate_->editor();
    if (editor && editor->text() != text)
        editor->setText(text);
}

void DashboardGrid::restoreSavedCellText()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const int row = DashboardModel::gridRow(index);
    editing_.restoreSavedCellText(model_->grid(), model_->section(), row, index.column());
    showCellText(row, index.column());
    restoreSavedOrigin(row);
}

void DashboardGrid::restoreSavedOrigin(int gridRow)
{
    if (gridRow == editedCell_.first)
        model_->setOrigin(gridRow, savedOrigin_);
}

void DashboardGrid::checkCell(int gridRow, int column, const QString& text)
{
    const bool accepted = editing_.checkCellText(model_->grid(), model_->section(), gridRow, column, text, status_);
    showCellText(gridRow, column);
    // An edit that ends on the text it started from has changed nothing.
    if (!accepted || text == editing_.savedText(model_->section(), gridRow, column))
        restoreSavedOrigin(gridRow);
}

void DashboardGrid::onEnter()
{
    const QModelIndex index = currentIndex();
    const int row = DashboardModel::gridRow(index);
    checkCell(row, index.column(), model_->cellText(row, index.column()));
}

void DashboardGrid::onEscape()
{
    stopEditing();
    restoreSavedCellText();
}

void DashboardGrid::onFocusLost(const QString& text)
{
    QWidget* next = QApplication::focusWidget();
    // The focus moved into this grid: a click, which ends editing without a test.
    if (next == this || next == viewport()) {
        stopEditing();
        return;
    }
    if (editingAllowed_)
        checkCell(editedCell_.first, editedCell_.second, text);
    closeCellEditor();
}

} // namespace korvane
