#pragma once

#include "commands/commands.h"
#include "commands/field_guard.h"
#include "commands/tag_layout.h"
#include "safety/audit_trail.h"

#include <QHash>
#include <functional>
#include <optional>

namespace korvane {

// One value a write may send: where its bytes lie, what the tag in the field holds of it and
// what the write puts there.
struct PlannedValue {
    TagValue value;
    // What the tag in the field holds: known after WriteSafety::prepare for every value it keeps.
    HeldBytes old;
    // The bytes the write sends, as hex; empty for a counter (it is reset) or a text the write
    // will refuse.
    QString newHex;
    // The value as the operator sees it (an entry: "code,quantity,edition"); a counter's is
    // compared with what the tag counts, and its reset is written as "0".
    QString newText;
    // A counter counts on with the tag's use: it is a change only when the operator set it
    // (edited, imported or cleared its cell).
    bool counterSet = true;
};

// What every write does around its frames: it checks that the tag in the field is the one the
// values came from, keeps the bytes it is about to overwrite in a backup, and records in the
// audit trail what it is about to write (before a value's first frame) and what it wrote.
class WriteSafety {
public:
    // command: "write" or "restore", as the audit trail names it. valuesUid: the tag the values
    // came from; empty when they belong to no tag and may go to any.
    WriteSafety(CommandContext& ctx, QString command, QString valuesUid);
    ~WriteSafety();
    WriteSafety(const WriteSafety&) = delete;
    WriteSafety& operator=(const WriteSafety&) = delete;

    // Inside the bracket frames, before the first write: identifies the tag in the field; for
    // another tag than valuesUid asks the operator (Cancel ends the command as cancelled); learns
    // what the tag holds of each value, from a read of this tag since which nothing was written
    // to it, else by reading it now; with ctx.onlyChanged leaves out the values the tag already
    // holds (Unchanged); leaves out the values whose bytes could not be read (NotWritten); asks
    // before a write of the changes (ctx.confirmChanges) and before erasing values the tag holds
    // (a Cancel ends the command as cancelled); saves the backup; opens the audit trail. Sets
    // ctx.valuesToSend and ctx.beforeValueFrames. False when nothing may be written: the result
    // says why.
    // A dry run stops before the backup, with every value in the result's preview, and is false.
    bool prepare(const QVector<PlannedValue>& candidates);
    // Before the first frame of value name: appends its intent to the audit trail (once per
    // value), synced to disk before the command's first frame. False when it could not be
    // recorded: the value must not be sent.
    bool intend(const QString& name);
    // After the last frame of value name, once the tag in the field is confirmed after it:
    // appends its outcome record (a write(2)), so that a process ended at once later still
    // leaves it.
    void settle(const QString& name);
    // Runs the write's frames, each to the tag prepare() found (a presence request confirms it
    // before the first frame, every few frames and after the last), and returns true. When the
    // tag left or another came, the write stops there and returns false: the values sent since
    // the tag's last confirmation may be incomplete (and on the other tag), the rest are not
    // written.
    bool sendFrames(const std::function<void()>& frames);
    // Reads back what was written (readBack) only while the tag in the field is the one written:
    // confirmed before and after the reads. Otherwise every value written is not verified, with
    // the reason, and a difference found is no difference.
    void verify(const std::function<void()>& readBack);
    // The values prepare kept, in order, and their names.
    const QVector<PlannedValue>& toSend() const { return toSend_; }
    QStringList toSendNames() const;
    // After the write: what the tag now holds becomes the dashboard's knowledge when it is the
    // dashboard's tag; one outcome record per value sent, naming its intent, flushed to disk
    // (a failure is in the result); the values stored otherwise than asked and the texts
    // erased are named.
    void finish();

private:
    // Asks the field for its tag; false, with the refusal or the operator's Cancel in the
    // result, when none answers or another tag than the values' is not to be written.
    bool acceptFieldTag(const QVector<PlannedValue>& candidates);
    // With only changed values asked for: takes out the values the tag holds already, naming them.
    void dropUnchanged(QVector<PlannedValue>& values, QStringList& unchangedNames) const;
    // A write that erases values the tag holds asks first: false when the operator cancels.
    bool erasingConfirmed(const QVector<PlannedValue>& values);
    // The backup of what is overwritten and the audit trail, before the first frame; false,
    // every value not written, when either cannot be had.
    bool openRecords();
    bool valueChanged(const PlannedValue& planned) const;
    bool changesConfirmed(const QVector<PlannedValue>& values);
    // False when nothing had to be read.
    bool learnUnknownBytes(QVector<PlannedValue>& values);
    // After reads: the tag in the field is still the one read; false, nothing written, when not.
    bool stillTheTagRead(const QVector<PlannedValue>& values);
    bool saveBackup();
    void rememberWritten();
    void recordAudit();
    void noteStopped(const WriteStopped& stopped);
    // Settles the values whose frames the guard has confirmed since they ended.
    void settleConfirmed();
    // Every value written is not verified, for this reason.
    void leaveUnverified(const QString& reason);
    // The records of the values that may have landed on another tag, under its UID.
    QVector<AuditRecord> spillRecords() const;
    AuditRecord outcomeRecord(const PlannedValue& planned, const QString& outcome) const;
    void stampOrigin(AuditRecord& record) const;
    void nameStoredValues();
    void nameErasedValues();
    void nameZeroedEntryBytes();
    const PlannedValue* planned(const QString& name) const;

    CommandContext& ctx_;
    QString command_;
    QString valuesUid_;
    QString fieldType_;
    // What the tag in the field holds: the dashboard's knowledge when it is the dashboard's tag.
    TagKnowledge field_;
    QVector<PlannedValue> toSend_;
    std::optional<FieldGuard> guard_;
    AuditLog audit_;
    // The intent record's id of each value whose frames began.
    QHash<QString, QString> intents_;
    bool synced_ = false;
    // The outcome each value's record gave so far.
    QHash<QString, QString> settled_;
    // Values whose frames ended before the tag was confirmed after them: settled once it is.
    QStringList awaitingConfirmation_;
};

// The text of a value's bytes: a parameter's cell text, an entry's "code,quantity,edition";
// nothing when they do not decode.
std::optional<QString> valueTextOf(const TagValue& value, const QString& hex);

} // namespace korvane
