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

namespace korvane {

Q_LOGGING_CATEGORY(lcWriteSafety, "korvane.writesafety")

namespace {

const QString kCounterReset = QStringLiteral("0");

QString auditOutcome(ValueOutcome outcome, bool differs)
{
    if (differs)
        return QStringLiteral("differs after write");
    switch (outcome) {
    case ValueOutcome::Written:
        return QStringLiteral("written");
    case ValueOutcome::MayBeIncomplete:
        return QStringLiteral("may be incomplete");
    default:
        return QStringLiteral("failed");
    }
}

std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    for (const ValueReport& value : result.values)
        if (value.name == name)
            return value.outcome;
    return std::nullopt;
}

void recordAll(CommandResult& result, const QVector<PlannedValue>& values, ValueOutcome outcome)
{
    for (const PlannedValue& planned : values)
        result.record(planned.value.name, outcome);
}

} // namespace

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

WriteSafety::WriteSafety(CommandContext& ctx, QString command, QString valuesUid)
    : ctx_(ctx), command_(std::move(command)), valuesUid_(std::move(valuesUid))
{
}

bool WriteSafety::valueChanged(const PlannedValue& planned) const
{
    if (!planned.old.known())
        return true;
    if (planned.value.isCounter())
        return valueTextOf(planned.value, planned.old.hex) != planned.newText;
    return planned.newHex.isEmpty() || planned.newHex != planned.old.hex;
}

bool WriteSafety::prepare(const QVector<PlannedValue>& candidates)
{
    ctx_.valuesToSend.clear();
    toSend_.clear();
    if (candidates.isEmpty())
        return true;
    const std::optional<PresenceData> present = presentTag(ctx_.link);
    if (!present) {
        ctx_.result.refusal = QStringLiteral("No tag answered in the reader's field: nothing was written.");
        recordAll(ctx_.result, candidates, ValueOutcome::NotWritten);
        return false;
    }
    ctx_.result.tagUid = present->tagUId;
    fieldType_ = present->tagType;
    if (!valuesUid_.isEmpty() && present->tagUId != valuesUid_) {
        const bool confirmed = ctx_.op.confirm(
            Question::OtherTag, MessageIcon::Warning, kProgramTitle,
            QStringLiteral("This is tag %1; the values were read from tag %2. Write anyway?").arg(present->tagUId, valuesUid_));
        if (!confirmed) {
            ctx_.result.otherTagRefused = true;
            throw CommandCancelled{};
        }
    }
    field_ = ctx_.dashboard.tagKnowledge.uid == present->tagUId ? ctx_.dashboard.tagKnowledge : TagKnowledge{present->tagUId, {}};

    QVector<PlannedValue> values = candidates;
    for (PlannedValue& planned : values)
        planned.old = field_.heldAt(planned.value.section, planned.value.row);
    // What the tag is known to hold already needs no backup when it is not written again.
    const auto unchanged = [&](const PlannedValue& planned) { return !valueChanged(planned); };
    QStringList unchangedNames;
    const auto dropUnchanged = [&] {
        if (!ctx_.onlyChanged)
            return;
        for (const PlannedValue& planned : values)
            if (unchanged(planned))
                unchangedNames.append(planned.value.name);
        values.erase(std::remove_if(values.begin(), values.end(), unchanged), values.end());
    };
    dropUnchanged();
    learnUnknownBytes(values);
    dropUnchanged();
    for (const QString& name : unchangedNames)
        ctx_.result.record(name, ValueOutcome::Unchanged);
    if (ctx_.onlyChanged)
        ctx_.op.appendConsole(QStringLiteral("ONLY CHANGED VALUES: %1 to write, %2 unchanged not written")
                                  .arg(values.size())
                                  .arg(unchangedNames.size()));
    toSend_ = values;
    if (!toSend_.isEmpty() && !saveBackup()) {
        recordAll(ctx_.result, toSend_, ValueOutcome::NotWritten);
        toSend_.clear();
        return false;
    }
    for (const PlannedValue& planned : toSend_)
        ctx_.valuesToSend.append(planned.value.name);
    return true;
}

// A value whose bytes are known only from a write, or not at all, is read now: the backup
// holds what the tag held, never what the tool believes it wrote.
void WriteSafety::learnUnknownBytes(QVector<PlannedValue>& values)
{
    QVector<ByteRange> ranges;
    QVector<ParameterIndex> counters;
    for (const PlannedValue& planned : values) {
        if (planned.old.fromRead)
            continue;
        if (planned.value.isCounter())
            counters.append(planned.value.index);
        ranges += planned.value.ranges;
    }
    if (ranges.isEmpty() && counters.isEmpty())
        return;
    ctx_.op.setStatusText(spOutcome, QStringLiteral("Reading the tag for the backup"));
    TagImage read;
    readIntoImage(ctx_, ranges, counters, read);
    QVector<PlannedValue> kept;
    for (PlannedValue& planned : values) {
        if (!planned.old.fromRead) {
            const std::optional<QString> hex = read.valueHex(planned.value);
            if (!hex) {
                ctx_.op.appendConsole(QStringLiteral("NOT WRITTEN: %1, its bytes on the tag could not be read for the backup")
                                          .arg(planned.value.name));
                ctx_.result.record(planned.value.name, ValueOutcome::NotWritten);
                continue;
            }
            planned.old = {*hex, true};
            field_.setHeld(planned.value.section, planned.value.row, planned.old);
        }
        kept.append(planned);
    }
    values = kept;
}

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

void WriteSafety::finish()
{
    rememberWritten();
    recordAudit();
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
        const bool known = outcome == ValueOutcome::Written && !ctx_.result.differing.contains(planned.value.name);
        const QString hex = planned.value.isCounter() ? QStringLiteral("00000000") : planned.newHex;
        field_.setHeld(planned.value.section, planned.value.row, known ? HeldBytes{hex, false} : HeldBytes{});
    }
    if (tagWritten)
        field_.setHeld(snMainData, int(sectionMembers(snMainData).indexOf(piNS)) + 1, {});
    if (!field_.uid.isEmpty() && ctx_.dashboard.tagKnowledge.uid == field_.uid)
        ctx_.dashboard.tagKnowledge = field_;
}

void WriteSafety::recordAudit()
{
    QVector<AuditRecord> records;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString station = ctx_.auditOrigin.station.isEmpty() ? auditHost() : ctx_.auditOrigin.station;
    for (const PlannedValue& planned : toSend_) {
        const std::optional<ValueOutcome> outcome = outcomeOf(ctx_.result, planned.value.name);
        if (outcome != ValueOutcome::Written && outcome != ValueOutcome::NotWritten
            && outcome != ValueOutcome::MayBeIncomplete)
            continue;
        AuditRecord record{now, auditUser(), auditHost(), field_.uid, command_, planned.value.name,
                           valueTextOf(planned.value, planned.old.hex),
                           planned.value.isCounter() ? kCounterReset : planned.newText,
                           auditOutcome(*outcome, ctx_.result.differing.contains(planned.value.name)),
                           ctx_.result.backupPath};
        record.station = station;
        record.readerPort = ctx_.auditOrigin.readerPort;
        record.readerSerial = ctx_.auditOrigin.readerSerial;
        record.templateName = ctx_.auditOrigin.templateName;
        record.templateSha256 = ctx_.auditOrigin.templateSha256;
        records.append(record);
    }
    const QString error = appendAuditRecords(records);
    if (error.isEmpty())
        return;
    qCWarning(lcWriteSafety) << "audit failed:" << error;
    ctx_.result.auditError = error;
    ctx_.op.appendConsole(QStringLiteral("AUDIT ERROR: %1").arg(error));
}

} // namespace korvane
