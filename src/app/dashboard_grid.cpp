#include "app/dashboard_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace korvane {

CellEditorDelegate::CellEditorDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // Tab closes the editor through the view, which then moves on: the editor is gone for the grid.
    connect(this, &QAbstractItemDelegate::closeEditor, this, &CellEditorDelegate::forgetEditor);
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    // A visible frame: the operator sees which cell is being edited.
    editor->setObjectName(QStringLiteral("cellEditor"));
    editor->setStyleSheet(QStringLiteral("QLineEdit#cellEditor { border: 2px solid palette(highlight); padding: 0 2px; }"));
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
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && modifiers == Qt::NoModifier) {
            emit tabPressed(key == Qt::Key_Backtab);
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
    model_->setPalette(palette());
    setItemDelegate(delegate_);
    // F2 and typing start an edit as a double click does (edit() checks them the same way).
    setEditTriggers(EditKeyPressed | AnyKeyPressed);
    // Tab leaves the grid as it leaves any control; the arrow keys move between the cells.
    setTabKeyNavigation(false);
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The value column takes the spare width; the operator still resizes the others.
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->setStretchLastSection(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setColumnWidths();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!fittingColumns_ && column != kValueColumn)
            operatorSizedColumns_ = true;
    });
    connect(delegate_, &CellEditorDelegate::enterPressed, this, &DashboardGrid::onEnter);
    connect(delegate_, &CellEditorDelegate::escapePressed, this, &DashboardGrid::onEscape);
    connect(delegate_, &CellEditorDelegate::focusLost, this, &DashboardGrid::onFocusLost);
    connect(delegate_, &CellEditorDelegate::tabPressed, this, &DashboardGrid::onTab);
}

void DashboardGrid::setColumnWidths()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    horizontalHeader()->setMinimumSectionSize(fontMetrics().horizontalAdvance(QStringLiteral("Unit")) + 16);
    // The other columns fit their contents; the value column stretches.
    resizeColumnsToContents();
    naturalWidths_.clear();
    for (int column = 0; column < model_->columnCount(); ++column)
        naturalWidths_.append(columnWidth(column) + 12);
    // A date and version, the longest value of a usual length, with its mark.
    valueWidthWanted_ = fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000_00-00-00 V. 00")) + 48;
    fitColumns();
}

// On a narrow grid Description and Range/Format give way, down to a floor, so that the value
// column keeps the width a usual value needs; their tooltips show them whole. Once the
// operator has sized a column, the widths are theirs.
void DashboardGrid::fitColumns()
{
    if (operatorSizedColumns_ || naturalWidths_.isEmpty())
        return;
    QVector<int> widths = naturalWidths_;
    int others = 0;
    for (int column = 0; column < widths.size(); ++column)
        others += column == kValueColumn ? 0 : widths[column];
    const int excess = others + valueWidthWanted_ - viewport()->width();
    const int floor = fontMetrics().horizontalAdvance(QStringLiteral("Range/Format")) + 16;
    if (excess > 0 && model_->section() != snPartList) {
        int room = 0;
        for (const int column : {kDescriptionColumn, kRangeColumn})
            room += std::max(widths[column] - floor, 0);
        for (const int column : {kDescriptionColumn, kRangeColumn})
            if (room > 0)
                widths[column] -= std::max(widths[column] - floor, 0) * std::min(excess, room) / room;
    }
    fittingColumns_ = true;
    for (int column = 0; column < widths.size(); ++column)
        if (column != kValueColumn)
            setColumnWidth(column, widths[column]);
    fittingColumns_ = false;
}

void DashboardGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        model_->setPalette(palette());
    // A larger or smaller font: rows and columns take the new size.
    if (event->type() == QEvent::FontChange)
        setColumnWidths();
}

void DashboardGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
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

void DashboardGrid::leaveEditor()
{
    if (editingAllowed_)
        judgeLeftText(editedCell_.first, editedCell_.second);
    stopEditing();
}

// The edit ended by a click, another current cell or Tab: the text stays in its cell, and a
// text that its check refuses is marked so that it is never taken for a value to write.
void DashboardGrid::judgeLeftText(int gridRow, int column)
{
    const QString text = model_->cellText(gridRow, column);
    if (text == editing_.savedText(model_->section(), gridRow, column)) {
        restoreSavedOrigin(gridRow);
        return;
    }
    const ParameterIndex index = cellParameterIndex(model_->grid(), model_->section(), gridRow, column);
    const bool accepted = validateParameterText(index, text, status_);
    model_->setOrigin(gridRow, accepted ? ValueOrigin::Edited : ValueOrigin::Refused);
    // A refusal shown before is stale once a value is accepted.
    if (accepted)
        status_(QString());
}

void DashboardGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    leaveEditor();
}

void DashboardGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    startEditing();
}

// An editor opens only with the checks of a double click: for F2, a typed character, and the
// next cell that Tab moves to (asked with every trigger) too.
bool DashboardGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opens = trigger == EditKeyPressed || trigger == AnyKeyPressed || trigger == AllEditTriggers;
    if (opens && !indexWidget(index) && (index != currentIndex() || !beginEdit(index)))
        return false;
    return QTableView::edit(index, trigger, event);
}

void DashboardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    leaveEditor();
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        model_->grid().currentRow = DashboardModel::gridRow(current);
        model_->grid().currentColumn = current.column();
    }
}

void DashboardGrid::startEditing()
{
    leaveEditor();
    const QModelIndex index = currentIndex();
    if (index.isValid() && beginEdit(index))
        QTableView::edit(index, AllEditTriggers, nullptr);
}

bool DashboardGrid::beginEdit(const QModelIndex& index)
{
    const int row = DashboardModel::gridRow(index);
    const auto outcome =
        editing_.doubleClick(model_->grid(), model_->section(), row, index.column(), editingEnabled_(), status_);
    if (outcome != DoubleClickOutcome::openEditor)
        return false;
    editingAllowed_ = true;
    editedCell_ = {row, index.column()};
    savedOrigin_ = model_->origin(row);
    return true;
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
    // A refusal shown before is stale once a value is accepted.
    if (accepted)
        status_(QString());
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

// The edit ends as when the focus leaves the editor (the text is checked), and the focus moves
// on to the control after (or before) the grid.
void DashboardGrid::onTab(bool backward)
{
    if (QLineEdit* editor = delegate_->editor())
        onFocusLost(editor->text());
    setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(!backward);
}

void DashboardGrid::onFocusLost(const QString& text)
{
    QWidget* next = QApplication::focusWidget();
    // The focus moved into this grid: a click, which ends editing with the text left in its cell.
    if (next == this || next == viewport()) {
        leaveEditor();
        return;
    }
    if (editingAllowed_)
        checkCell(editedCell_.first, editedCell_.second, text);
    closeCellEditor();
}

} // namespace korvane
