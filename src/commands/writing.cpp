#include "commands/writing.h"

#include "commands/operation_support.h"
#include "commands/reading.h"
#include "safety/write_safety.h"
#include "commands/write_verification.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>
#include <functional>

namespace korvane {

Q_LOGGING_CATEGORY(lcWriting, "korvane.writing")

namespace {


int partEntryOffset(int entry)
{
    return parameterDef(piD).offset + (entry - 1) * kPartEntryLength;
}

QString entryName(int entry)
{
    return QStringLiteral("D%1").arg(entry);
}

// A row whose read failed holds no value: writing its empty text would erase the tag's. A
// text its check refused is not a value either: it is named, never sent.
bool skipRowWithoutValue(CommandContext& ctx, int section, int row, const QString& name)
{
    const ValueOrigin origin = ctx.dashboard.grid(section).origin(row);
    if (origin == ValueOrigin::Refused) {
        ctx.op.appendConsole(QStringLiteral("NOT WRITTEN: %1 was refused by its check").arg(name));
        ctx.result.record(name, ValueOutcome::NotWritten);
        return true;
    }
    if (origin != ValueOrigin::ReadFailed)
        return false;
    ctx.op.appendConsole(QStringLiteral("SKIPPED: %1 was not written, its read had failed").arg(name));
    ctx.result.record(name, ValueOutcome::Skipped);
    return true;
}

// A row whose text the tag now holds, acknowledged, is no longer a pending change.
void markWritten(CommandContext& ctx, int section, int row, const QString& name)
{
    if (ctx.result.names(ValueOutcome::Written).contains(name))
        setOrigin(ctx, section, row, ValueOrigin::Written);
}

// A value the write's preparation left out (the tag holds it already, or its bytes could not
// be kept in the backup) is not sent; its outcome is in the result.
bool leftOut(const CommandContext& ctx, const QString& name)
{
    return !ctx.valuesToSend.contains(name);
}

// A number stored rounded to its parameter's scale: the cell shows what the tag now holds.
void showStoredNumber(CommandContext& ctx, int section, int row, ParameterIndex index, const QString& text)
{
    const ParameterKind kind = parameterDef(index).kind;
    if ((kind != pkScaled && kind != pkUnsigned)
        || !ctx.result.names(ValueOutcome::Written).contains(QLatin1String(parameterDef(index).code)))
        return;
    try {
        if (!storedWithoutRounding(index, text))
            setCell(ctx, section, row, 1, formatStoredValue(index, storedIntegerOf(index, text)));
    } catch (const ConversionError& error) {
        qCInfo(lcWriting) << "no stored number for" << parameterDef(index).code << error.text();
    }
}

// A counter is only ever reset, after the operator's OK.
void writeDataRow(CommandContext& ctx, int section, int row, ParameterIndex index, WriteJournal& journal)
{
    const QString text = ctx.dashboard.grid(section).text(row, 1);
    const QString code = QLatin1String(parameterDef(index).code);
    if (parameterDef(index).kind == pkCounter) {
        if (!leftOut(ctx, code) && confirmCounterReset(ctx.op, index)) {
            writeParameterValue(ctx, index, QStringLiteral("0"), journal);
            // The cell keeps its text: only a cell that shows 0 shows what the tag holds.
            if (text == QLatin1String("0"))
                markWritten(ctx, section, row, code);
        }
    } else if (!skipRowWithoutValue(ctx, section, row, code) && !leftOut(ctx, code)) {
        writeParameterValue(ctx, index, text, journal);
        showStoredNumber(ctx, section, row, index, text);
        markWritten(ctx, section, row, code);
    }
}

void writePartListRow(CommandContext& ctx, int entry, PartEntryForm form, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(snPartList);
    if (skipRowWithoutValue(ctx, snPartList, entry, entryName(entry)) || leftOut(ctx, entryName(entry)))
        return;
    if (grid.text(entry, 1).isEmpty() && grid.text(entry, 3).isEmpty())
        deletePartEntry(ctx, entry, journal);
    else
        writePartEntry(ctx, entry, form, journal);
    markWritten(ctx, snPartList, entry, entryName(entry));
}

// Writes one value's frames and records what became of it: its intent is recorded before its
// text goes through the codec (a text the codec refuses is named and never sent; a counter is
// reset, it has no bytes); a port failure leaves the value possibly incomplete before it ends
// the command.
void writeRecorded(CommandContext& ctx, ParameterIndex index, const QString& text, int startOffset,
                   WriteJournal& journal, const QString& name)
{
    if (ctx.beforeValueFrames && !ctx.beforeValueFrames(name))
        return;
    const ParameterDef& def = parameterDef(index);
    QByteArray bytes;
    try {
        if (def.kind != pkCounter)
            bytes = encodeParameterBytes(index, text);
    } catch (const ConversionError& error) {
        qCInfo(lcWriting) << "writing" << name << "failed:" << error.text();
        ctx.op.appendConsole(QStringLiteral("Error writing parameter %1").arg(QLatin1String(def.code)));
        ctx.result.record(name, ValueOutcome::NotWritten);
        if (ctx.afterValueFrames)
            ctx.afterValueFrames(name);
        return;
    }
    // A port failure or a tag that left may leave the value in flight partly on the tag; a write
    // stopped before the value's first frame sent nothing of it.
    const auto stopped = [&](bool begun) {
        ctx.result.record(name, begun ? ValueOutcome::MayBeIncomplete : ValueOutcome::NotWritten);
        if (ctx.afterValueFrames)
            ctx.afterValueFrames(name);
    };
    try {
        ctx.result.record(name,
                          writeParameterBlock(ctx.link, ctx.op, ctx.fieldGuard, index, bytes, startOffset, journal, name));
        ctx.valuesTaken.append({name, -1, -1, ctx.link.proofEpoch()});
    } catch (const PortError&) {
        stopped(true);
        throw;
    } catch (const WriteStopped& stop) {
        stopped(stop.valueBegun);
        throw;
    }
    if (ctx.afterValueFrames)
        ctx.afterValueFrames(name);
}

// The part of a text that a C string shows: up to its first U+0000.
QString beforeFirstNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

CommandResult finishWriteCommand(CommandContext& ctx, ProgressTracker& progress)
{
    for (const QString& name : ctx.result.names(ValueOutcome::MayBeIncomplete))
        ctx.op.appendConsole(QStringLiteral("WRITE INCOMPLETE: %1 may be incomplete on the tag").arg(name));
    const CommandResult& result = ctx.result;
    if (!result.verified || !result.failedNames().isEmpty() || !result.refusal.isEmpty() || !result.auditError.isEmpty()
        || !result.notVerified.isEmpty() || result.blocksNotReadBack > 0)
        return finishCommand(ctx, kWriteDone, progress);
    const qsizetype differences = ctx.result.differing.size();
    ctx.op.setStatusText(spOutcome, differences == 0 ? QStringLiteral("VERIFY OK")
                                                     : QStringLiteral("VERIFY FAILED: %1 differences").arg(differences));
    progress.set(100);
    return ctx.result;
}

namespace {

// A part-list row's three cells as one text.
QString entryText(const Grid& grid, int entry)
{
    return QStringList{grid.text(entry, 1), grid.text(entry, 2), grid.text(entry, 3)}.join(QLatin1Char(','));
}

// The values of the rows a write may send; a row whose read failed or whose text its check
// refused is skipped by the write itself, a counter's text is what the tag should count.
QVector<PlannedValue> plannedRows(const Dashboard& dashboard, const QVector<DashboardRow>& rows)
{
    QVector<PlannedValue> planned;
    for (const DashboardRow& row : rows) {
        const std::optional<TagValue> value = tagValueOf(row.section, row.row);
        const Grid& grid = dashboard.grid(row.section);
        const ValueOrigin origin = grid.origin(row.row);
        const bool withoutValue = origin == ValueOrigin::Refused || origin == ValueOrigin::ReadFailed;
        if (!value || (withoutValue && !value->isCounter()))
            continue;
        const QString text = row.section == snPartList ? entryText(grid, row.row) : grid.text(row.row, 1);
        const bool set = origin == ValueOrigin::Edited || origin == ValueOrigin::Imported || origin == ValueOrigin::Cleared;
        planned.append({*value, {}, rowWriteHex(dashboard, row.section, row.row).value_or(QString()), text, set});
    }
    return planned;
}

// Every row of a section, or of every section.
QVector<DashboardRow> sectionRows(int section)
{
    QVector<DashboardRow> rows;
    const int count = section == snPartList ? kPartListEntries : int(sectionMembers(section).size());
    for (int row = 1; row <= count; ++row)
        rows.append({section, row});
    return rows;
}

// The rows someone read, edited, imported or cleared.
QVector<DashboardRow> touchedRows(const Dashboard& dashboard, const QVector<DashboardRow>& rows)
{
    QVector<DashboardRow> touched;
    for (const DashboardRow& row : rows)
        if (dashboard.grid(row.section).origin(row.row) != ValueOrigin::None)
            touched.append(row);
    return touched;
}

void reportUntouched(CommandContext& ctx)
{
    if (const QStringList names = ctx.result.names(ValueOutcome::Untouched); !names.isEmpty())
        ctx.op.appendConsole(QStringLiteral("not written, never read or edited: %1").arg(names.join(QStringLiteral(", "))));
}

QVector<DashboardRow> allRows()
{
    QVector<DashboardRow> rows;
    for (int section = 0; section < kSectionCount; ++section)
        rows += sectionRows(section);
    return rows;
}

// Once the write has ended (a port failure may end it inside a value's frames): a row whose
// write was cut short may be on the tag.
void markCutShort(CommandContext& ctx, const QVector<DashboardRow>& rows)
{
    const QStringList names = ctx.result.names(ValueOutcome::MayBeIncomplete);
    for (const DashboardRow& row : rows)
        if (const std::optional<TagValue> value = tagValueOf(row.section, row.row); value && names.contains(value->name))
            setOrigin(ctx, row.section, row.row, ValueOrigin::MayBeIncomplete);
}

// Runs a write body between the bracket frames, after the checks and the backup of the rows
// it may write, then the verification when asked; the audit trail records what it did.
CommandResult runWrite(CommandContext& ctx, ProgressTracker& progress, const QVector<DashboardRow>& rows,
                       const std::function<void(WriteJournal&)>& body)
{
    WriteJournal journal;
    WriteSafety safety(ctx, QStringLiteral("write"), ctx.dashboard.tagKnowledge.uid);
    runBracketed(ctx, [&] {
        if (!safety.prepare(plannedRows(ctx.dashboard, rows)))
            return;
        safety.sendFrames([&] { body(journal); });
        if (ctx.verifyAfterWrite) {
            if (ctx.beforeVerification)
                ctx.beforeVerification();
            safety.verify([&] { verifyWrites(ctx, journal); });
        }
    });
    safety.finish();
    markCutShort(ctx, rows);
    return finishWriteCommand(ctx, progress);
}

} // namespace

std::optional<QString> rowWriteHex(const Dashboard& dashboard, int section, int row)
{
    const Grid& grid = dashboard.grid(section);
    try {
        if (section == snPartList) {
            if (grid.text(row, 1).isEmpty() && grid.text(row, 3).isEmpty())
                return QString(2 * kPartEntryLength, QLatin1Char('0'));
            return encodeParameterText(piD, composePartEntry({grid.text(row, 1), grid.text(row, 2), grid.text(row, 3)}));
        }
        const int index = grid.rowTag(row);
        if (index < 0 || index >= kParameterCount || parameterDef(index).kind == pkCounter)
            return std::nullopt;
        return encodeParameterText(index, grid.text(row, 1));
    } catch (const ConversionError& error) {
        qCInfo(lcWriting) << "row" << row << "of section" << section << "cannot be written:" << error.text();
        return std::nullopt;
    }
}

bool confirmCounterReset(Operator& op, ParameterIndex index)
{
    const ParameterDef& def = parameterDef(index);
    // The status names the question, not the value written before it.
    op.setStatusText(spOutcome, QStringLiteral("Confirm the reset of %1").arg(QLatin1String(def.code)));
    return op.confirm(Question::CounterReset, MessageIcon::Warning, QStringLiteral("COUNTER reset confirmation"),
                      QStringLiteral("Parameter of type COUNTER can only be set to ZERO\r\n"
                                     "Do you want to reset the parameter ?\r\n%1 (%2)")
                          .arg(QLatin1String(def.code), QLatin1String(def.description)));
}

void writeParameterValue(CommandContext& ctx, ParameterIndex index, const QString& text, WriteJournal& journal)
{
    const ParameterDef& def = parameterDef(index);
    const QString code = QString::fromLatin1(def.code);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Writing %1 = %2").arg(code, text));
    writeRecorded(ctx, index, text, def.offset, journal, code);
    ctx.op.appendConsole(QStringLiteral("Parameter %1 = %2").arg(code, text));
}

void writePartEntry(CommandContext& ctx, int entry, PartEntryForm form, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(snPartList);
    const bool single = form == PartEntryForm::SingleEntry;
    try {
        const QString entryText = composePartEntry({grid.text(entry, 1), grid.text(entry, 2), grid.text(entry, 3)});
        const QString name = QLatin1String(parameterDef(single ? piD : piCODE).code);
        ctx.op.setStatusText(spOutcome,
                             beforeFirstNul(QStringLiteral("Writing %1%2 = %3").arg(name).arg(entry).arg(entryText)));
        if (single)
            ctx.op.appendConsole(QStringLiteral("\r\nWriting parameter D%1").arg(entry));
        writeRecorded(ctx, piD, entryText, partEntryOffset(entry), journal, entryName(entry));
        if (!single)
            ctx.op.appendConsole(QStringLiteral("Parameter D%1").arg(entry));
    } catch (const ConversionError& error) {
        qCInfo(lcWriting) << "composing D" << entry << "failed:" << error.text();
        ctx.op.appendConsole(QStringLiteral("%1Error writing parameter D%2").arg(single ? "\r\n" : "").arg(entry));
        ctx.op.setStatusText(spOutcome, QStringLiteral("Error writing D%1").arg(entry));
        ctx.result.record(entryName(entry), ValueOutcome::NotWritten);
    }
}

void deletePartEntry(CommandContext& ctx, int entry, WriteJournal& journal)
{
    ctx.op.setStatusText(spOutcome, QStringLiteral("Deleting D%1").arg(entry));
    ctx.op.appendConsole(QStringLiteral("\r\nDeleting parameter D%1").arg(entry));
    writeRecorded(ctx, piD, QString(kPartEntryLength, QChar(0)), partEntryOffset(entry), journal, entryName(entry));
}

void writeDashboardRow(CommandContext& ctx, int section, int row, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(section);
    if (section == snPartList) {
        if (row >= 1 && row <= kPartListEntries)
            writePartListRow(ctx, row, PartEntryForm::SingleEntry, journal);
        return;
    }
    const int index = grid.rowTag(row);
    if (row >= 1 && index >= 0 && index < kParameterCount)
        writeDataRow(ctx, section, row, index, journal);
}

// A section write sends only what someone touched: a row never read, edited, imported or
// cleared holds no value of the operator's, and its empty text would erase the tag's.
bool untouched(CommandContext& ctx, int section, int row, const QString& name)
{
    if (ctx.dashboard.grid(section).origin(row) != ValueOrigin::None)
        return false;
    ctx.result.record(name, ValueOutcome::Untouched);
    return true;
}

void writeSection(CommandContext& ctx, int section, ProgressTracker& progress, WriteJournal& journal)
{
    progress.set(0);
    const int step = sectionProgressStep(section);
    if (section >= snMainData && section <= snGeomProperties) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        Grid& grid = ctx.dashboard.grid(section);
        grid.setRowCount(int(members.size()) + 1);
        int row = 1;
        for (const ParameterIndex index : members) {
            checkpoint(ctx);
            if (!untouched(ctx, section, row, QLatin1String(parameterDef(index).code)))
                writeDataRow(ctx, section, row, index, journal);
            ++row;
            progress.advance(step);
        }
    } else {
        ctx.dashboard.grid(snPartList).setRowCount(kPartListEntries + 1);
        for (int entry = 1; entry <= kPartListEntries; ++entry) {
            checkpoint(ctx);
            if (!untouched(ctx, snPartList, entry, entryName(entry)))
                writePartListRow(ctx, entry, PartEntryForm::Section, journal);
            progress.advance(step);
        }
    }
    progress.set(100);
}

CommandResult writeRowsCommand(CommandContext& ctx, const QVector<DashboardRow>& rows)
{
    ProgressTracker progress(ctx.op);
    return runWrite(ctx, progress, rows, [&](WriteJournal& journal) {
        progress.set(0);
        for (const DashboardRow& row : rows) {
            checkpoint(ctx);
            writeDashboardRow(ctx, row.section, row.row, journal);
        }
    });
}

CommandResult writeParameterCommand(CommandContext& ctx)
{
    const int section = resolveTargetGrid(ctx.dashboard);
    return writeRowsCommand(ctx, {{section, ctx.dashboard.grid(section).currentRow}});
}

CommandResult writeSectionCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    const int section = ctx.dashboard.activeSection;
    return runWrite(ctx, progress, touchedRows(ctx.dashboard, sectionRows(resolveTargetGrid(ctx.dashboard))),
                    [&](WriteJournal& journal) {
                        writeSection(ctx, section, progress, journal);
                        reportUntouched(ctx);
                    });
}

CommandResult writeAllSectionsCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    return runWrite(ctx, progress, touchedRows(ctx.dashboard, allRows()), [&](WriteJournal& journal) {
        for (int section = 0; section < kSectionCount; ++section) {
            activateSection(ctx, section);
            writeSection(ctx, section, progress, journal);
        }
        reportUntouched(ctx);
    });
}

} // namespace korvane
