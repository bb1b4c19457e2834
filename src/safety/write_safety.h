#pragma once

#include "commands/commands.h"
#include "commands/tag_layout.h"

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
};

// What every write does around its frames: it checks that the tag in the field is the one the
// values came from, keeps the bytes it is about to overwrite in a backup, and records what it
// wrote in the audit trail.
class WriteSafety {
public:
    // command: "write" or "restore", as the audit trail names it. valuesUid: the tag the values
    // came from; empty when they belong to no tag and may go to any.
    WriteSafety(CommandContext& ctx, QString command, QString valuesUid);

    // Inside the bracket frames, before the first write: identifies the tag in the field; for
    // another tag than valuesUid asks the operator (throws CommandCancelled on Cancel); learns
    // what the tag holds of each value, from a read of this tag since which nothing was written
    // to it, else by reading it now; with ctx.onlyChanged leaves out the values the tag already
    // holds (Unchanged); leaves out the values whose bytes could not be read (NotWritten); saves
    // the backup. Sets ctx.valuesToSend. False when nothing may be written: the result says why.
    bool prepare(const QVector<PlannedValue>& candidates);
    // The values prepare kept, in order.
    const QVector<PlannedValue>& toSend() const { return toSend_; }
    // After the write: what the tag now holds becomes the dashboard's knowledge when it is the
    // dashboard's tag; one audit record per value sent, flushed to disk (a failure is in the
    // result).
    void finish();

private:
    bool valueChanged(const PlannedValue& planned) const;
    void learnUnknownBytes(QVector<PlannedValue>& values);
    bool saveBackup();
    void rememberWritten();
    void recordAudit();

    CommandContext& ctx_;
    QString command_;
    QString valuesUid_;
    QString fieldType_;
    // What the tag in the field holds: the dashboard's knowledge when it is the dashboard's tag.
    TagKnowledge field_;
    QVector<PlannedValue> toSend_;
};

// The text of a value's bytes: a parameter's cell text, an entry's "code,quantity,edition";
// nothing when they do not decode.
std::optional<QString> valueTextOf(const TagValue& value, const QString& hex);

} // namespace korvane
