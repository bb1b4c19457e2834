#pragma once

#include "safety/audit_trail.h"
#include "commands/tag_image.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvane {

// dlgHistory: the audit trail of the writes, filtered by tag UID, and the restore of the
// backup a write took. Restore is offered only when the window may write (canRestore); the
// dialog then closes with the image loaded, and the window restores it.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(const QString& uid, bool canRestore, QWidget* parent = nullptr);

    // What the window knows the tag holds (its last read or write): the restore's question then
    // says, for each value, what it holds now and what the backup gives back.
    void setKnownTag(const TagKnowledge& knowledge) { known_ = knowledge; }
    // The backup to restore, once the operator chose Restore and confirmed it.
    const std::optional<TagImage>& chosenImage() const { return chosen_; }

private:
    void showRecords();
    void updateRestoreButton();
    void restoreSelected();
    const AuditRecord* selectedRecord() const;
    QString restoreQuestion(const TagImage& image) const;

    bool canRestore_;
    QLineEdit* uidFilter_;
    QTableWidget* table_;
    QLabel* problems_;
    QPushButton* restoreButton_;
    QVector<AuditRecord> shown_;
    TagKnowledge known_;
    std::optional<TagImage> chosen_;
};

} // namespace korvane
