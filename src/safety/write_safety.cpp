/*
 * Wraps a tag write in checks and records. prepare() confirms the tag in the field, fills in each
 * value's old bytes (reading the tag where unknown), drops unchanged values, asks the operator
 * where needed, saves a backup of the old bytes, opens the audit trail and installs hooks in the
 * context. While sendFrames() runs the frames, the hooks call intend() before and settle() after
 * each value's frames; outcomes wait in awaitingConfirmation_ until the field guard confirms the
 * tag. verify() reads back only when no stop was noted, and finish() removes the hooks, updates
 * what is known of the tag and appends every outcome not yet recorded. The maps intents_ (name to
 * intent id) and settled_ (name to recorded outcome text) tie these steps together.
 */
#include "safety/write_safety.h"

#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "commands/image_transfer.h"
#include "commands/operation_support.h"
#include "commands/tag_image.h"
#include "safety/tag_knowledge.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

namespace korvane {

Q_LOGGING_CATEGORY(lcWriteSafety, "korvane.writesafety")

namespace {

// The new value named for a counter: a write resets it, so newText is not shown for it.
const QString kCounterReset = QStringLiteral("0");

// A value with no verdict counts as failed; a failed value found on the tag after the reader
// refused it gets its own outcome text.
QString auditOutcome(const CommandResult& result, const QString& name)
{
    switch (writeVerdict(result, name).value_or(WriteVerdict::Failed)) {
    case WriteVerdict::Written:
        return QStringLiteral("written");
    case WriteVerdict::Differs:
        return QStringLiteral("differs after write");
    case WriteVerdict::NotVerified:
        return QStringLiteral("not verified");
    case WriteVerdict::MayBeIncomplete:
        return QStringLiteral("may be incomplete");
    case WriteVerdict::Failed:
        break;
    }
    return result.refusedYetHeld.contains(name) ? QStringLiteral("refused, yet the tag holds the new value")
                                                : QStringLiteral("failed");
}

// The first report with that name wins; nullopt when the value has not been reported yet.
std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    for (const ValueReport& value : result.values)
        if (value.name == name)
            return value.outcome;
    return std::nullopt;
}

// Used where a whole command ends before any frame: every planned value gets the same outcome.
void recordAll(CommandResult& result, const QVector<PlannedValue>& values, ValueOutcome outcome)
{
    for (const PlannedValue& planned : values)
        result.record(planned.value.name, outcome);
}

} // namespace

// On a decode failure the value is logged and nullopt returned, so callers fall back with
// value_or.
std::optional<QString> valueTextOf(const TagValue& value, const QString& hex)
{
    try {
        if (value.section != snPartList)
            return decodeParameterHex(value.index, hex);
        const PartEntry entry = decomposePartEntry(hex);
        return QStringList{entry.code, entry.quantity, entry.edition}.join(QLatin1Char(','));
    } catch (const ConversionError& error) {
        qCInfo(lcWriteSafety) << "the bytes of" << value.name << "do not decode:" << error.text();
        return std::nullopt;
    }
}

// No digits count as zero here (all_of on an empty range is true), which is why erases() checks
// for empty new bytes first.
bool isZeroHex(const QString& hex)
{
    return std::all_of(hex.begin(), hex.end(), [](QChar digit) { return digit == QLatin1Char('0'); });
}

// A text or part-list entry the tag holds that the write replaces by an empty one.
bool erases(const PlannedValue& planned)
{
    // Only text parameters and part-list entries count: a number set to zero is not an erasure.
    // Old bytes must be known and not all zero.
    const bool textual = planned.value.section == snPartList || parameterDef(planned.value.index).kind == pkText;
    return textual && planned.old.known() && !planned.newHex.isEmpty() && isZeroHex(planned.newHex)
        && !isZeroHex(planned.old.hex);
}

WriteSafety::WriteSafety(CommandContext& ctx, QString command, QString valuesUid)
    : ctx_(ctx), command_(std::move(command)), valuesUid_(std::move(valuesUid))
{
}

// The hooks capture this object and the guard pointer points into it; clearing them keeps a later
// command from calling into a destroyed WriteSafety.
WriteSafety::~WriteSafety()
{
    ctx_.beforeValueFrames = {};
    ctx_.afterValueFrames = {};
    ctx_.fieldGuard = nullptr;
}

// The pointer is into toSend_ and is valid only until toSend_ changes.
const PlannedValue* WriteSafety::planned(const QString& name) const
{
    for (const PlannedValue& planned : toSend_)
        if (planned.value.name == name)
            return &planned;
    return nullptr;
}

bool WriteSafety::valueChanged(const PlannedValue& planned) const
{
    // A counter is only written when counterSet; otherwise it never counts as changed.
    if (planned.value.isCounter() && !planned.counterSet)
        return false;
    if (!planned.old.known())
        return true;
    // A counter is compared by its decoded text, not by bytes.
    if (planned.value.isCounter())
        return valueTextOf(planned.value, planned.old.hex) != planned.newText;
    // Empty new bytes always count as a change.
    return planned.newHex.isEmpty() || planned.newHex != planned.old.hex;
}

bool WriteSafety::prepare(const QVector<PlannedValue>& candidates)
{
    // Cleared first, so that a prepare that stops early leaves nothing for the frames to send.
    ctx_.valuesToSend.clear();
    toSend_.clear();
    // No candidates: success without a tag check, backup or audit trail.
    if (candidates.isEmpty())
        return true;
    if (!acceptFieldTag(candidates))
        return false;
    QVector<PlannedValue> values = candidates;
    // Old bytes come from field_, which holds the dashboard's knowledge only when it is of the
    // same UID.
    for (PlannedValue& planned : values)
        planned.old = field_.heldAt(planned.value.section, planned.value.row);
    QStringList unchangedNames;
    // The first pass drops what is known unchanged before any read, so those bytes are not read
    // for the backup.
    dropUnchanged(values, unchangedNames);
    // The tag is confirmed again only when learnUnknownBytes actually read it.
    if (learnUnknownBytes(values) && !stillTheTagRead(values))
        return false;
    // A dry run ends here with false, after the reads but before the backup and the audit trail;
    // the preview lists each value's old text, new text and whether it changes.
    if (ctx_.dryRun) {
        for (const PlannedValue& planned : values)
            ctx_.result.preview.append({planned.value.name, valueTextOf(planned.value, planned.old.hex).value_or(QString()),
                                        planned.value.isCounter() ? kCounterReset : planned.newText,
                                        valueChanged(planned)});
        return false;
    }
    // Second pass: bytes just read may show more values the tag already holds; unchangedNames
    // collects both passes.
    dropUnchanged(values, unchangedNames);
    for (const QString& name : unchangedNames)
        ctx_.result.record(name, ValueOutcome::Unchanged);
    if (ctx_.onlyChanged)
        ctx_.op.appendConsole(QStringLiteral("ONLY CHANGED VALUES: %1 to write, %2 unchanged not written")
                                  .arg(values.size())
                                  .arg(unchangedNames.size()));
    if (ctx_.onlyChanged && ctx_.confirmChanges && !values.isEmpty() && !changesConfirmed(values)) {
        // The operator's answer is the command's result: it ends as cancelled, nothing sent.
        recordAll(ctx_.result, values, ValueOutcome::NotWritten);
        ctx_.result.outcome = CommandOutcome::Cancelled;
        return false;
    }
    // Everything dropped: success with no backup and no records.
    if (values.isEmpty())
        return true;
    if (!erasingConfirmed(values)) {
        ctx_.result.outcome = CommandOutcome::Cancelled;
        return false;
    }
    // Set before openRecords, since saveBackup and the hooks work from toSend_.
    toSend_ = values;
    return openRecords();
}

bool WriteSafety::acceptFieldTag(const QVector<PlannedValue>& candidates)
{
    const std::optional<PresenceData> present = presentTag(ctx_.link);
    if (!present) {
        ctx_.result.refusal = QStringLiteral("No tag answered in the reader's field: nothing was written.");
        recordAll(ctx_.result, candidates, ValueOutcome::NotWritten);
        return false;
    }
    ctx_.result.tagUid = present->tagUId;
    fieldType_ = present->tagType;
    // A question only when the values came from a known tag and another one answers; with
    // onlyValuesTag set, the write is cancelled without asking.
    const bool asked = !valuesUid_.isEmpty() && present->tagUId != valuesUid_;
    if (asked) {
        const bool confirmed = !ctx_.onlyValuesTag && ctx_.op.confirm(
            Question::OtherTag, MessageIcon::Warning, kProgramTitle,
            QStringLiteral("This is tag %1; the values were read from tag %2. Write anyway?").arg(present->tagUId, valuesUid_));
        if (!confirmed) {
            // The operator's answer is the command's result: it ends as cancelled, nothing sent.
            ctx_.result.otherTagRefused = true;
            ctx_.result.outcome = CommandOutcome::Cancelled;
            return false;
        }
    }
    // For any other tag the knowledge starts empty, so every old value is unknown and is read by
    // learnUnknownBytes.
    field_ = ctx_.dashboard.tagKnowledge.uid == present->tagUId ? ctx_.dashboard.tagKnowledge : TagKnowledge{present->tagUId, {}};
    // The operator's answer may take a while: the tag is confirmed again before a frame.
    guard_.emplace(ctx_.link, field_.uid, !asked);
    return true;
}

void WriteSafety::dropUnchanged(QVector<PlannedValue>& values, QStringList& unchangedNames) const
{
    // Without onlyChanged nothing is dropped, not even identical values.
    if (!ctx_.onlyChanged)
        return;
    // What the tag is known to hold already needs no backup when it is not written again.
    const auto unchanged = [&](const PlannedValue& planned) { return !valueChanged(planned); };
    // Names are taken before remove_if, which leaves the removed elements in an unspecified state.
    for (const PlannedValue& planned : values)
        if (unchanged(planned))
            unchangedNames.append(planned.value.name);
    values.erase(std::remove_if(values.begin(), values.end(), unchanged), values.end());
}

bool WriteSafety::erasingConfirmed(const QVector<PlannedValue>& values)
{
    QStringList erased;
    for (const PlannedValue& planned : values)
        if (erases(planned))
            erased.append(planned.value.name);
    // Nothing erased, or asking turned off: no question.
    if (erased.isEmpty() || !ctx_.askBeforeErasing)
        return true;
    // Expired so that, after the wait for the answer, the tag is confirmed again before a frame.
    guard_->expire();
    return ctx_.op.confirm(Question::EraseValues, MessageIcon::Warning, kProgramTitle,
                           QStringLiteral("The tag holds %1; this write replaces them by empty values, erasing them "
                                          "on the tag. Write anyway?")
                               .arg(erased.join(QStringLiteral(", "))));
}

bool WriteSafety::openRecords()
{
    // The backup comes before the audit trail: no intent is recorded for a write whose old bytes
    // are not saved. Either failure leaves nothing to send.
    if (!saveBackup()) {
        recordAll(ctx_.result, toSend_, ValueOutcome::NotWritten);
        toSend_.clear();
        return false;
    }
    if (const QString error = audit_.open(); !error.isEmpty()) {
        qCWarning(lcWriteSafety) << "audit trail not open:" << error;
        ctx_.result.refusal = QStringLiteral("The audit trail could not be opened (%1): nothing was written.").arg(error);
        recordAll(ctx_.result, toSend_, ValueOutcome::NotWritten);
        toSend_.clear();
        return false;
    }
    for (const PlannedValue& planned : toSend_)
        ctx_.valuesToSend.append(planned.value.name);
    // The hooks capture this; finish() and the destructor clear them again.
    ctx_.beforeValueFrames = [this](const QString& name) { return intend(name); };
    ctx_.afterValueFrames = [this](const QString& name) { settle(name); };
    // guard_ is always set here: prepare reaches openRecords only after acceptFieldTag succeeded.
    ctx_.fieldGuard = &*guard_;
    return true;
}

bool WriteSafety::sendFrames(const std::function<void()>& frames)
{
    // Only WriteStopped is caught; any other exception leaves the frames' outcomes unsettled.
    try {
        frames();
        // guard_ is empty when prepare had no candidates; the final confirmation lets held-back
        // outcomes count for this tag.
        if (guard_ && !guard_->confirmed())
            guard_->confirm();
        // Outcomes that waited for a confirmation go to the trail now that it passed.
        settleConfirmed();
        return true;
    } catch (const WriteStopped& stopped) {
        noteStopped(stopped);
        return false;
    }
}

// The values sent since the tag's last confirmation may be on it in part, or on the other tag;
// a frame the reader refused stored nothing. What was not reached is not written.
void WriteSafety::noteStopped(const WriteStopped& stopped)
{
    ctx_.result.stopReason = stopped.reason;
    ctx_.op.appendConsole(QStringLiteral("WRITE STOPPED: %1").arg(stopped.reason));
    for (const QString& name : stopped.unconfirmed) {
        // A value already NotWritten was refused by the reader and stored nothing, so it stays so.
        if (outcomeOf(ctx_.result, name) == ValueOutcome::NotWritten)
            continue;
        ctx_.result.record(name, ValueOutcome::MayBeIncomplete);
        // With another UID reported, the value may be on that tag; spillRecords later records it
        // against that UID.
        if (!stopped.otherUid.isEmpty())
            ctx_.result.spilled.append(name);
    }
    if (!ctx_.result.spilled.isEmpty()) {
        ctx_.result.spillUid = stopped.otherUid;
        ctx_.op.appendConsole(QStringLiteral("MAY BE ON TAG %1: %2")
                                  .arg(stopped.otherUid, ctx_.result.spilled.join(QStringLiteral(", "))));
    }
    recordUnreached(ctx_.result, toSendNames(), ValueOutcome::NotWritten);
}

QStringList WriteSafety::toSendNames() const
{
    QStringList names;
    for (const PlannedValue& planned : toSend_)
        names.append(planned.value.name);
    return names;
}

void WriteSafety::verify(const std::function<void()>& readBack)
{
    const QString& stopReason = ctx_.result.stopReason;
    // No read-back after a stop, or with no guard (nothing was sent); every written value stays
    // unverified instead.
    if (!stopReason.isEmpty() || !guard_) {
        leaveUnverified(stopReason.isEmpty() ? QStringLiteral("nothing was written") : stopReason);
        return;
    }
    try {
        // The tag is confirmed before and after the read-back, so the bytes read are known to be
        // this tag's.
        if (!guard_->confirmed())
            guard_->confirm();
        readBack();
        guard_->confirm();
    } catch (const WriteStopped& stopped) {
        // What the read-back found may come from another tag, so its differences and held values
        // are dropped.
        ctx_.result.differing.clear();
        ctx_.result.refusedYetHeld.clear();
        leaveUnverified(stopped.otherUid.isEmpty() ? QStringLiteral("no tag in the field")
                                                   : QStringLiteral("another tag (%1) in the field").arg(stopped.otherUid));
    }
}

void WriteSafety::leaveUnverified(const QString& reason)
{
    QStringList& notVerified = ctx_.result.notVerified;
    // Every Written value joins notVerified once; reason and console line only when the list is
    // not empty.
    for (const QString& name : ctx_.result.names(ValueOutcome::Written))
        if (!notVerified.contains(name))
            notVerified.append(name);
    if (notVerified.isEmpty())
        return;
    ctx_.result.notVerifiedReason = reason;
    ctx_.result.verified = true;
    ctx_.op.appendConsole(QStringLiteral("NOT VERIFIED (%1): %2").arg(reason, notVerified.join(QStringLiteral(", "))));
}

bool WriteSafety::intend(const QString& name)
{
    // Outcomes waiting for a confirmation are settled first; those still unconfirmed go back to
    // waiting.
    settleConfirmed();
    // One intent per value: later frames of the same value reuse the first one.
    if (intents_.contains(name))
        return true;
    const PlannedValue* value = planned(name);
    // A name outside toSend_ is let through without a record.
    if (!value)
        return true;
    const QString id = newAuditId();
    // Fields in AuditRecord order: no intent link, the old value decoded from the backed-up bytes,
    // outcome "intended".
    AuditRecord record{id,
                             {},
                             QDateTime::currentDateTimeUtc(),
                             auditUser(),
                             auditHost(),
                             field_.uid,
                             command_,
                             name,
                             valueTextOf(value->value, value->old.hex),
                             value->value.isCounter() ? kCounterReset : value->newText,
                             kAuditIntended,
                             ctx_.result.backupPath};
    stampOrigin(record);
    QString error = audit_.append({record});
    // Once before the command's first frame: the trail file and the first intent are on disk.
    if (error.isEmpty() && !synced_)
        error = audit_.sync();
    // A value whose intent is not recorded is marked NotWritten and false is returned, so no frame
    // of it is recorded without its intent.
    if (!error.isEmpty()) {
        qCWarning(lcWriteSafety) << "intent not recorded:" << error;
        ctx_.result.auditError = error;
        ctx_.op.appendConsole(QStringLiteral("AUDIT ERROR: %1; %2 was not written").arg(error, name));
        ctx_.result.record(name, ValueOutcome::NotWritten);
        return false;
    }
    // Set only after success, so a failed first sync is tried again with the next intent.
    synced_ = true;
    intents_.insert(name, id);
    return true;
}

// What will change, before it changes: one line per value, "M: 18.75 -> 12.34" (an entry as
// code,quantity,edition; a counter is reset to 0), on the console and in one question.
bool WriteSafety::changesConfirmed(const QVector<PlannedValue>& values)
{
    // Every line goes to the console, at most 20 into the question: with 25 changes, 20 lines and
    // "... and 5 more".
    constexpr int kLinesShown = 20;
    QStringList lines;
    for (const PlannedValue& planned : values) {
        const QString old = valueTextOf(planned.value, planned.old.hex).value_or(QStringLiteral("(unreadable)"));
        const QString now = planned.value.isCounter() ? kCounterReset : planned.newText;
        lines.append(QStringLiteral("%1: %2 -> %3").arg(planned.value.name, old, now));
    }
    for (const QString& line : lines)
        ctx_.op.appendConsole(QStringLiteral("CHANGE ") + line);
    QStringList shown = lines.mid(0, kLinesShown);
    if (lines.size() > kLinesShown)
        shown.append(QStringLiteral("... and %1 more (all on the console)").arg(lines.size() - kLinesShown));
    const QString text = QStringLiteral("Write %1 changed value(s) to tag %2?\r\n%3")
                             .arg(QString::number(values.size()), field_.uid, shown.join(QStringLiteral("\r\n")));
    ctx_.op.setStatusText(spOutcome, QStringLiteral("Confirm the changes to write"));
    // Expired so that the tag is confirmed again after the operator's answer.
    guard_->expire();
    return ctx_.op.confirm(Question::ChangesToWrite, MessageIcon::Question, QStringLiteral("Changes to write"), text);
}

// A value whose bytes are known only from a write, or not at all, is read now: the backup
// holds what the tag held, never what the tool believes it wrote.
bool WriteSafety::learnUnknownBytes(QVector<PlannedValue>& values)
{
    QVector<ByteRange> ranges;
    QVector<ParameterIndex> counters;
    for (const PlannedValue& planned : values) {
        // Bytes from a read are already what the tag holds; a counter also needs its index for
        // readIntoImage.
        if (planned.old.fromRead)
            continue;
        if (planned.value.isCounter())
            counters.append(planned.value.index);
        ranges += planned.value.ranges;
    }
    // Every value's old bytes came from a read: no read, and false so that prepare skips the
    // confirmation.
    if (ranges.isEmpty() && counters.isEmpty())
        return false;
    ctx_.op.setStatusText(spOutcome, QStringLiteral("Reading the tag for the backup"));
    TagImage read;
    readIntoImage(ctx_, ranges, counters, read);
    QVector<PlannedValue> kept;
    for (PlannedValue& planned : values) {
        if (!planned.old.fromRead) {
            const std::optional<QString> hex = read.valueHex(planned.value);
            // A value whose bytes are missing from the read is dropped and marked NotWritten: it
            // would have no backup.
            if (!hex) {
                ctx_.op.appendConsole(QStringLiteral("NOT WRITTEN: %1, its bytes on the tag could not be read for the backup")
                                          .arg(planned.value.name));
                ctx_.result.record(planned.value.name, ValueOutcome::NotWritten);
                continue;
            }
            planned.old = {*hex, true};
            // Also stored in field_, so the second unchanged pass and rememberWritten see it.
            field_.setHeld(planned.value.section, planned.value.row, planned.old);
        }
        kept.append(planned);
    }
    values = kept;
    return true;
}

// A tag swapped during the reads would put another tag's bytes into the backup and the preview.
bool WriteSafety::stillTheTagRead(const QVector<PlannedValue>& values)
{
    try {
        guard_->confirm();
        return true;
    } catch (const WriteStopped& stopped) {
        ctx_.result.refusal = QStringLiteral("The write stopped before its first frame: %1.").arg(stopped.reason);
        recordAll(ctx_.result, values, ValueOutcome::NotWritten);
        return false;
    }
}

// Builds an image holding only the old bytes of the values to send and saves it as a new file in
// the tag's backup folder.
bool WriteSafety::saveBackup()
{
    TagImage backup;
    backup.uid = field_.uid;
    backup.type = fieldType_;
    backup.taken = QDateTime::currentDateTimeUtc();
    for (const PlannedValue& planned : toSend_) {
        const QByteArray bytes = QByteArray::fromHex(planned.old.hex.toLatin1());
        if (planned.value.isCounter()) {
            (planned.value.index == piCL ? backup.counterCL : backup.counterNS) = planned.old.hex.toUInt(nullptr, 16);
            continue;
        }
        int at = 0;
        // The old bytes are split over the value's ranges in order: ranges of 4 and 2 bytes take
        // bytes 0-3 and then 4-5.
        for (const ByteRange& chunk : planned.value.ranges) {
            backup.put(chunk, bytes.mid(at, chunk.length));
            at += chunk.length;
        }
    }
    QString error;
    const std::optional<QString> path = saveNewTagImage(backup, backupFolder(backup.uid), &error);
    if (!path) {
        qCWarning(lcWriteSafety) << "backup failed:" << error;
        ctx_.result.refusal = QStringLiteral("The backup of the tag's bytes could not be saved (%1): nothing was written.").arg(error);
        return false;
    }
    ctx_.result.backupPath = *path;
    ctx_.op.appendConsole(QStringLiteral("BACKUP: %1").arg(*path));
    return true;
}

void WriteSafety::settleConfirmed()
{
    // Emptied before settling, so settle() can add back the names still unconfirmed.
    const QStringList waiting = std::exchange(awaitingConfirmation_, {});
    for (const QString& name : waiting)
        settle(name);
}

void WriteSafety::settle(const QString& name)
{
    // An acknowledgement counts for this tag only once the tag is confirmed after it.
    if (guard_ && guard_->unconfirmed(name)) {
        if (!awaitingConfirmation_.contains(name))
            awaitingConfirmation_.append(name);
        return;
    }
    const PlannedValue* value = planned(name);
    const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, name);
    // Nothing is recorded for a name not planned, not reported yet, or without an intent.
    if (!value || !outcome || !intents_.contains(name))
        return;
    const QString text = auditOutcome(ctx_.result, name);
    if (const QString error = audit_.append({outcomeRecord(*value, text)}); !error.isEmpty()) {
        qCWarning(lcWriteSafety) << "outcome not recorded:" << error;
        ctx_.result.auditError = error;
        // Not put into settled_, so recordAudit tries this outcome again.
        return;
    }
    // Remembered so that recordAudit writes a further record only if the outcome text changes
    // later.
    settled_.insert(name, text);
}

QVector<AuditRecord> WriteSafety::spillRecords() const
{
    QVector<AuditRecord> records;
    for (const QString& name : ctx_.result.spilled) {
        const PlannedValue* value = planned(name);
        // The record names the other tag's UID, with no intent link and no old value, since
        // nothing was read from that tag.
        AuditRecord record = outcomeRecord(*value, QStringLiteral("may be on this tag: a write of tag %1 spilled onto it")
                                                       .arg(field_.uid));
        record.intent.clear();
        record.uid = ctx_.result.spillUid;
        record.oldValue.reset();
        records.append(record);
    }
    return records;
}

void WriteSafety::finish()
{
    // The hooks go first: no intent or settle may run while the records are completed.
    ctx_.beforeValueFrames = {};
    ctx_.afterValueFrames = {};
    ctx_.fieldGuard = nullptr;
    // rememberWritten runs before the naming steps and recordAudit runs last, so the trail holds
    // the final outcomes.
    rememberWritten();
    nameStoredValues();
    nameErasedValues();
    nameZeroedEntryBytes();
    recordAudit();
}

// A number the tag holds rounded to its parameter's scale is named with what it holds.
void WriteSafety::nameStoredValues()
{
    for (const PlannedValue& planned : toSend_) {
        const ParameterIndex index = planned.value.index;
        const ParameterKind kind = parameterDef(index).kind;
        // Only written numeric parameters; a value whose text does not convert is skipped.
        if (planned.value.section == snPartList || (kind != pkScaled && kind != pkUnsigned)
            || outcomeOf(ctx_.result, planned.value.name) != ValueOutcome::Written)
            continue;
        try {
            if (storedWithoutRounding(index, planned.newText))
                continue;
        } catch (const ConversionError&) {
            continue;
        }
        const std::optional<QString> stored = valueTextOf(planned.value, planned.newHex);
        if (!stored)
            continue;
        ctx_.result.storedAs.append({planned.value.name, *stored});
        ctx_.op.appendConsole(QStringLiteral("%1 stored as %2").arg(planned.value.name, *stored));
    }
}

void WriteSafety::nameErasedValues()
{
    for (const PlannedValue& planned : toSend_) {
        const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, planned.value.name);
        // A value that may be incomplete counts too: its empty bytes may already be partly on the
        // tag.
        if (erases(planned) && (outcome == ValueOutcome::Written || outcome == ValueOutcome::MayBeIncomplete))
            ctx_.result.erased.append(planned.value.name);
    }
    if (!ctx_.result.erased.isEmpty())
        ctx_.op.appendConsole(QStringLiteral("ERASED on the tag: %1").arg(ctx_.result.erased.join(QStringLiteral(", "))));
}

// A part-list entry is written from its code, quantity and edition: bytes 22 and 23 the tag
// held beyond them become zeros, which a copy through a file cannot carry.
void WriteSafety::nameZeroedEntryBytes()
{
    // Two hex digits per byte: digit 44 starts byte 22 of a 24-byte entry.
    constexpr int kUnshownHexStart = 2 * (kPartEntryLength - 2);
    for (const PlannedValue& planned : toSend_) {
        const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, planned.value.name);
        if (planned.value.section != snPartList || !planned.old.known()
            || (outcome != ValueOutcome::Written && outcome != ValueOutcome::MayBeIncomplete))
            continue;
        // Named only when those bytes held something and the new bytes zero them.
        if (!isZeroHex(planned.old.hex.mid(kUnshownHexStart)) && isZeroHex(planned.newHex.mid(kUnshownHexStart)))
            ctx_.result.zeroedEntryBytes.append(planned.value.name);
    }
    if (!ctx_.result.zeroedEntryBytes.isEmpty())
        ctx_.op.appendConsole(QStringLiteral("BYTES 22 AND 23 ZEROED: %1 held bytes beyond code, quantity and edition; "
                                             "the write replaced them by zeros")
                                  .arg(ctx_.result.zeroedEntryBytes.join(QStringLiteral(", "))));
}

// An acknowledged write is what the tag now holds; a value that may be incomplete, or that
// differs when read back, is not known. NS counts every write.
void WriteSafety::rememberWritten()
{
    bool tagWritten = false;
    for (const PlannedValue& planned : toSend_) {
        const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, planned.value.name);
        if (outcome != ValueOutcome::Written && outcome != ValueOutcome::MayBeIncomplete)
            continue;
        tagWritten = true;
        // Held bytes are kept only for an acknowledged value that read back the same; any other
        // value becomes unknown.
        const bool known = outcome == ValueOutcome::Written && !ctx_.result.differing.contains(planned.value.name);
        // A counter holds zero after its reset, as eight hex digits.
        const QString hex = planned.value.isCounter() ? QStringLiteral("00000000") : planned.newHex;
        field_.setHeld(planned.value.section, planned.value.row, known ? HeldBytes{hex, false} : HeldBytes{});
    }
    const int nsRow = int(sectionMembers(snMainData).indexOf(piNS)) + 1;
    const ValueOrigin nsShown = ctx_.dashboard.grid(snMainData).origin(nsRow);
    // Any write moves NS, so its held bytes become unknown.
    if (tagWritten)
        field_.setHeld(snMainData, nsRow, {});
    // The count shown is no longer the tag's: unknown until read.
    if (tagWritten && (nsShown == ValueOrigin::Read || nsShown == ValueOrigin::Written))
        setOrigin(ctx_, snMainData, nsRow, ValueOrigin::Stale);
    // The dashboard's knowledge is replaced only when it is of this tag.
    if (!field_.uid.isEmpty() && ctx_.dashboard.tagKnowledge.uid == field_.uid)
        ctx_.dashboard.tagKnowledge = field_;
}

// The outcome record of a value, naming its intent; a number stored rounded names what the tag holds.
AuditRecord WriteSafety::outcomeRecord(const PlannedValue& planned, const QString& outcome) const
{
    const QString& name = planned.value.name;
    // A rounded number is recorded as the tag stores it, decoded from newHex, else as given.
    QString newValue = planned.value.isCounter() ? kCounterReset : planned.newText;
    const ParameterKind kind = parameterDef(planned.value.index).kind;
    if (planned.value.section != snPartList && (kind == pkScaled || kind == pkUnsigned)) {
        try {
            if (!storedWithoutRounding(planned.value.index, planned.newText))
                newValue = valueTextOf(planned.value, planned.newHex).value_or(newValue);
        } catch (const ConversionError&) {
        }
    }
    // A fresh id per outcome record; the intent id is empty for a value without an intent.
    AuditRecord record{newAuditId(), intents_.value(name), QDateTime::currentDateTimeUtc(), auditUser(), auditHost(),
                       field_.uid, command_, name, valueTextOf(planned.value, planned.old.hex), newValue, outcome,
                       ctx_.result.backupPath};
    stampOrigin(record);
    return record;
}

// The station, the reader and the template that the command's records name.
void WriteSafety::stampOrigin(AuditRecord& record) const
{
    const AuditOrigin& origin = ctx_.auditOrigin;
    // With no station id set, the host name stands for the station.
    record.station = origin.station.isEmpty() ? auditHost() : origin.station;
    record.readerPort = origin.readerPort;
    record.readerSerial = origin.readerSerial;
    record.templateName = origin.templateName;
    record.templateSha256 = origin.templateSha256;
}

// One outcome record per value sent or refused, naming its intent, unless the record made
// after its frames says it already (the verification may have changed it); a value whose
// frames began and that has no outcome may be partly on the tag.
void WriteSafety::recordAudit()
{
    QVector<AuditRecord> records;
    for (const PlannedValue& planned : toSend_) {
        const QString& name = planned.value.name;
        // A value whose frames never began has no intent, and nothing to record.
        if (!intents_.contains(name))
            continue;
        const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, name);
        // Only Written, NotWritten and MayBeIncomplete are recorded; any other reported outcome is
        // left out.
        if (outcome && outcome != ValueOutcome::Written && outcome != ValueOutcome::NotWritten
            && outcome != ValueOutcome::MayBeIncomplete)
            continue;
        // A value with an intent but no outcome is recorded as may be incomplete.
        const QString text = outcome ? auditOutcome(ctx_.result, name) : QStringLiteral("may be incomplete");
        // A record is added only when its text differs from what settle() recorded, e.g. a written
        // value that differs after the read-back.
        if (settled_.value(name) != text)
            records.append(outcomeRecord(planned, text));
    }
    records += spillRecords();
    QString error;
    // With nothing to append and the trail already closed, the file is left untouched.
    if (!records.isEmpty() || audit_.isOpen()) {
        error = audit_.open();
        if (error.isEmpty() && !records.isEmpty())
            error = audit_.append(records);
        // Before the command reports: every record is on the disk.
        if (error.isEmpty())
            error = audit_.sync();
    }
    // Closed even after an error; the error goes to the result and the console.
    audit_.close();
    if (error.isEmpty())
        return;
    qCWarning(lcWriteSafety) << "audit failed:" << error;
    ctx_.result.auditError = error;
    ctx_.op.appendConsole(QStringLiteral("AUDIT ERROR: %1").arg(error));
}

} // namespace korvane
