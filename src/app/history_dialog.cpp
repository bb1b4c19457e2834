/*
 * Shows the audit records of writes in a read-only table, newest first, filtered by the UID typed
 * above it, and offers to restore the backup a record names. showRecords rereads the history on
 * every filter change and keeps it in shown_; selectedRecord maps a table row back into shown_ by
 * reversing the index. restoreSelected loads the backup, asks a confirmation that restoreQuestion
 * builds from what the window last knew of the tag, and on Ok stores the image in chosen_ and
 * accepts. The dialog itself writes nothing: the caller reads chosenImage after exec.
 */
#include "app/history_dialog.h"

#include "commands/tag_layout.h"
#include "safety/write_safety.h"
#include "reader/operator.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// showRecords fills each row's cells in this order, so a new column needs its text at the same
// position there.
const QStringList kColumns = {"Time (UTC)", "User", "Host", "UID", "Command", "Parameter", "Old value",
                              "New value", "Outcome", "Backup"};

} // namespace

HistoryDialog::HistoryDialog(const QString& uid, bool canRestore, QWidget* parent)
    : QDialog(parent), canRestore_(canRestore)
{
    setObjectName(QStringLiteral("dlgHistory"));
    setWindowTitle(QStringLiteral("HISTORY"));
    // Room for the columns in the desktop's font.
    resize(fontMetrics().averageCharWidth() * 150, fontMetrics().lineSpacing() * 28);
    // The filter starts with the UID passed in; left empty it shows the records of every tag.
    uidFilter_ = new QLineEdit(uid, this);
    uidFilter_->setObjectName(QStringLiteral("edHistoryUid"));
    uidFilter_->setPlaceholderText(QStringLiteral("every tag"));
    uidFilter_->setClearButtonEnabled(true);
    table_ = new QTableWidget(0, int(kColumns.size()), this);
    table_->setObjectName(QStringLiteral("tblHistory"));
    table_->setHorizontalHeaderLabels(kColumns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    problems_ = new QLabel(this);
    problems_->setObjectName(QStringLiteral("lblHistoryProblems"));
    restoreButton_ = new QPushButton(QStringLiteral("Restore this backup"), this);
    restoreButton_->setObjectName(QStringLiteral("btnRestoreBackup"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(restoreButton_, QDialogButtonBox::ActionRole);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Tag UID:"), this));
    filterRow->addWidget(uidFilter_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(table_, 1);
    layout->addWidget(problems_);
    layout->addWidget(buttons);

    // Each edit of the filter rereads the whole audit history.
    connect(uidFilter_, &QLineEdit::textChanged, this, &HistoryDialog::showRecords);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &HistoryDialog::updateRestoreButton);
    connect(restoreButton_, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the table once at opening, since textChanged fires only on later edits.
    showRecords();
}

void HistoryDialog::showRecords()
{
    const AuditHistory history = readAuditHistory(uidFilter_->text().trimmed());
    shown_ = history.records;
    // Dropping every row first leaves no cell from the previous filter behind.
    table_->setRowCount(0);
    table_->setRowCount(int(shown_.size()));
    // The latest first: the write the operator most likely looks for.
    for (int row = 0; row < shown_.size(); ++row) {
        // Row r shows shown_[size - 1 - r]: with 5 records, row 0 shows index 4 and row 4 shows
        // index 0; selectedRecord uses the same mapping.
        const AuditRecord& record = shown_[shown_.size() - 1 - row];
        // A record without an old value shows "(unknown)" rather than an empty cell.
        const QStringList texts = {record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), record.user, record.host,
                                   record.uid, record.command, record.parameter,
                                   record.oldValue.value_or(QStringLiteral("(unknown)")), record.newValue,
                                   record.outcome, record.backup};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // A long value or path is shown whole in its tooltip.
            item->setToolTip(texts[column]);
            table_->setItem(row, column, item);
        }
    }
    // Every column as wide as its texts (the UID, the backup's path); the table scrolls.
    table_->resizeColumnsToContents();
    // Problems met while reading the history are listed one per line below the table; the label is
    // hidden when there are none.
    problems_->setText(history.problems.join(QLatin1Char('\n')));
    problems_->setVisible(!history.problems.isEmpty());
    // The rows were replaced, so the restore button is checked again against the current
    // selection.
    updateRestoreButton();
}

const AuditRecord* HistoryDialog::selectedRecord() const
{
    const int row = table_->currentRow();
    // A current row can remain with nothing selected; without a selected row there is no record.
    if (row < 0 || row >= shown_.size() || table_->selectedItems().isEmpty())
        return nullptr;
    return &shown_[shown_.size() - 1 - row];
}

void HistoryDialog::updateRestoreButton()
{
    const AuditRecord* record = selectedRecord();
    // Enabled only when writing is allowed, a row is selected and its record names a backup.
    restoreButton_->setEnabled(canRestore_ && record && !record->backup.isEmpty());
    restoreButton_->setToolTip(canRestore_ ? QString()
                                           : QStringLiteral("A restore writes to the tag: connect and enable expert mode"));
}

void HistoryDialog::restoreSelected()
{
    const AuditRecord* record = selectedRecord();
    if (!record)
        return;
    QString error;
    // A backup that cannot be loaded ends the restore with loadTagImage's reason; chosen_ stays
    // empty.
    std::optional<TagImage> image = loadTagImage(record->backup, &error);
    if (!image) {
        QMessageBox::critical(this, kProgramTitle, QStringLiteral("The backup cannot be restored:\r\n%1").arg(error));
        return;
    }
    QMessageBox question(QMessageBox::Warning, kProgramTitle, restoreQuestion(*image), QMessageBox::Ok | QMessageBox::Cancel,
                         this);
    // Cancel is the default so that Enter alone never starts a write.
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Ok)
        return;
    chosen_ = std::move(image);
    accept();
}

// The question before a restore: which values it writes, each with what the tag holds now (as
// far as the window knows it) and what the backup gives back.
QString HistoryDialog::restoreQuestion(const TagImage& image) const
{
    constexpr int kLinesShown = 20;
    // The known contents count only when they belong to the backup's tag; for another or an
    // unknown UID every current value shows as "?".
    const bool knownTag = !known_.uid.isEmpty() && known_.uid == image.uid;
    QStringList changes;
    int same = 0;
    for (const TagValue& value : allTagValues()) {
        // Counter values are never written back and are left out, as are values the image holds no
        // bytes for.
        const std::optional<QString> hex = value.isCounter() ? std::nullopt : image.valueHex(value);
        if (!hex)
            continue;
        const HeldBytes now = knownTag ? known_.heldAt(value.section, value.row) : HeldBytes{};
        // A value the tag already holds, by the known bytes, is only counted, not listed.
        if (!now.hex.isEmpty() && now.hex == *hex) {
            ++same;
            continue;
        }
        // The backup side falls back to its raw hex when valueTextOf gives no text for it.
        const QString nowText = now.hex.isEmpty() ? QStringLiteral("?") : valueTextOf(value, now.hex).value_or(QStringLiteral("?"));
        changes.append(QStringLiteral("%1: %2 -> %3").arg(value.name, nowText, valueTextOf(value, *hex).value_or(*hex)));
    }
    QString text = QStringLiteral("Restore the backup of tag %1 taken %2?\r\nEvery value it holds is written back "
                                  "to the tag in the reader.")
                       .arg(image.uid, image.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    if (!changes.isEmpty()) {
        text += QStringLiteral("\r\n\r\nWhat changes (? where the window does not know what the tag holds now):\r\n");
        // At most kLinesShown changes are listed: with 27 changes the box shows 20 and "... and 7
        // more".
        text += changes.mid(0, kLinesShown).join(QStringLiteral("\r\n"));
        if (changes.size() > kLinesShown)
            text += QStringLiteral("\r\n... and %1 more").arg(changes.size() - kLinesShown);
    }
    if (same > 0)
        text += QStringLiteral("\r\n%1 value(s) already hold what the backup holds.").arg(same);
    return text;
}

} // namespace korvane
