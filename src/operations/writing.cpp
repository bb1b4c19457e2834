/*
 * Writes dashboard rows, one section or every section to the tag through writeParameterBlock,
 * recording each block in a WriteJournal. Each of the three commands runs its work inside
 * runBracketed with a ProgressTracker and calls checkpoint before each row or entry. When
 * verifyAfterWrite is set, it reads the journal back with verifyWrites inside the bracket, and it
 * always ends with finishWrite. Data rows go through writeDataRow, which turns a counter into a
 * reset to "0" after the operator confirms. A part list row becomes either a composed entry or a
 * block of U+0000 when its columns 1 and 3 are both empty.
 */
#include "operations/writing.h"

#include "operations/operation_support.h"
#include "operations/reading.h"
#include "operations/write_verification.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcWriting, "korvane.writing")

namespace {

const QString kWriteDone = QStringLiteral("DONE: a reading is recommended to check data consistency");

int partEntryOffset(int entry)
{
    // Entries are 1-based and kPartEntryLength apart inside D, so entry 1 starts at D's own offset
    // and entry 3 at that offset plus 2 * kPartEntryLength.
    return parameterDef(piD).offset + (entry - 1) * kPartEntryLength;
}

// The data text the block transfer takes for a cell text of the row's kind.
QString writeDataText(ParameterIndex index, const QString& text)
{
    const ParameterDef& def = parameterDef(index);
    switch (def.kind) {
    case pkText: {
        // A shorter text is padded with U+0000 up to def.length, so "ABC" with length 8 gets five
        // NULs; a longer text is passed unchanged.
        QString data = text;
        if (data.size() < def.length)
            data.append(QString(def.length - data.size(), QChar(0)));
        return data;
    }
    case pkDateVersion:
        // "DD-MM-YYYY_00-00-00 V. xx" -> "YYYYMMDDxx"
        return text.mid(6, 4) + text.mid(3, 2) + text.mid(0, 2) + text.mid(23, 2);
    default:
        return text;
    }
}

// A counter is only ever reset, after the operator's OK.
void writeDataRow(CommandContext& ctx, ParameterIndex index, const QString& text, WriteJournal& journal)
{
    // The cell text of a counter is never written: it is "0" when the operator confirms, and
    // nothing at all when the operator declines.
    if (parameterDef(index).kind != pkCounter)
        writeParameterValue(ctx, index, text, journal);
    else if (confirmCounterReset(ctx.op))
        writeParameterValue(ctx, index, QStringLiteral("0"), journal);
}

void writePartListRow(CommandContext& ctx, int entry, PartEntryForm form, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(snPartList);
    // Column 2 alone does not keep an entry: with columns 1 and 3 empty, the entry is cleared on
    // the tag.
    if (grid.text(entry, 1).isEmpty() && grid.text(entry, 3).isEmpty())
        deletePartEntry(ctx, entry, journal);
    else
        writePartEntry(ctx, entry, form, journal);
}

// The part of a text that a C string shows: up to its first U+0000.
QString beforeFirstNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    // indexOf gives -1 when there is no NUL, and then the whole text is kept.
    return nul < 0 ? text : text.left(nul);
}

// Closes a write command: names what may be incomplete, then the outcome in panel 3.
void finishWrite(CommandContext& ctx, const WriteJournal& journal, bool completed, int differences)
{
    // Incomplete names are listed even for a run that did not complete, so a stopped command still
    // tells which parameters may be partial.
    for (const QString& name : journal.incomplete)
        ctx.op.appendConsole(QStringLiteral("WRITE INCOMPLETE: %1 may be incomplete on the tag").arg(name));
    if (!completed)
        return;
    ctx.op.setStatusText(spOutcome, kWriteDone);
    if (ctx.verifyAfterWrite)
        reportVerification(ctx.op, differences);
}

} // namespace

bool confirmCounterReset(Operator& op)
{
    return op.confirm(MessageIcon::Warning, QStringLiteral("COUNTER reset confirmation"),
                      QStringLiteral("Parameter of type COUNTER can only be set to ZERO\r\n"
                                     "Do you want to reset the parameter ?"));
}

void writeParameterValue(CommandContext& ctx, ParameterIndex index, const QString& text, WriteJournal& journal)
{
    const ParameterDef& def = parameterDef(index);
    const QString code = QString::fromLatin1(def.code);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Writing %1 = %2").arg(code, text));
    // The console line follows the block write, so it appears only once writeParameterBlock has
    // returned.
    writeParameterBlock(ctx.link, index, writeDataText(index, text), def.offset, &journal);
    ctx.op.appendConsole(QStringLiteral("Parameter %1 = %2").arg(code, text));
}

void writePartEntry(CommandContext& ctx, int entry, PartEntryForm form, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(snPartList);
    // The two forms differ only in what they print: a single entry gets a "Writing parameter D<n>"
    // line before the write, and a section entry gets "Parameter D<n>" after it.
    const bool single = form == PartEntryForm::SingleEntry;
    try {
        // Only a ConversionError is caught, from composing or writing, so that entry is reported
        // and writeSection goes on with the next one.
        const QString entryText = composePartEntry({grid.text(entry, 1), grid.text(entry, 2), grid.text(entry, 3)});
        const QString name = QLatin1String(parameterDef(single ? piD : piCODE).code);
        ctx.op.setStatusText(spOutcome,
                             beforeFirstNul(QStringLiteral("Writing %1%2 = %3").arg(name).arg(entry).arg(entryText)));
        if (single)
            ctx.op.appendConsole(QStringLiteral("\r\nWriting parameter D%1").arg(entry));
        writeParameterBlock(ctx.link, piD, entryText, partEntryOffset(entry), &journal,
                            QStringLiteral("D%1").arg(entry));
        if (!single)
            ctx.op.appendConsole(QStringLiteral("Parameter D%1").arg(entry));
    } catch (const ConversionError& error) {
        qCInfo(lcWriting) << "composing D" << entry << "failed:" << error.text();
        ctx.op.appendConsole(QStringLiteral("%1Error writing parameter D%2").arg(single ? "\r\n" : "").arg(entry));
        ctx.op.setStatusText(spOutcome, QStringLiteral("Error writing D%1").arg(entry));
    }
}

void deletePartEntry(CommandContext& ctx, int entry, WriteJournal& journal)
{
    ctx.op.setStatusText(spOutcome, QStringLiteral("Deleting D%1").arg(entry));
    ctx.op.appendConsole(QStringLiteral("\r\nDeleting parameter D%1").arg(entry));
    // The delete writes kPartEntryLength NULs at the entry's offset, journaled under the same
    // "D<n>" name as a write.
    writeParameterBlock(ctx.link, piD, QString(kPartEntryLength, QChar(0)), partEntryOffset(entry), &journal,
                        QStringLiteral("D%1").arg(entry));
}

void writeDashboardRow(CommandContext& ctx, int section, int row, WriteJournal& journal)
{
    const Grid& grid = ctx.dashboard.grid(section);
    if (section == snPartList) {
        // Rows outside 1..kPartListEntries, such as row 0, are ignored.
        if (row >= 1 && row <= kPartListEntries)
            writePartListRow(ctx, row, PartEntryForm::SingleEntry, journal);
        return;
    }
    const int index = grid.rowTag(row);
    // Other sections map the row to a parameter through rowTag; row 0 and tags outside
    // 0..kParameterCount-1 are skipped.
    if (row >= 1 && index >= 0 && index < kParameterCount)
        writeDataRow(ctx, index, grid.text(row, 1), journal);
}

void writeSection(CommandContext& ctx, int section, ProgressTracker& progress, WriteJournal& journal)
{
    progress.set(0);
    const int step = sectionProgressStep(section);
    // Only the range snMainData..snGeomProperties holds data sections; any other section number is
    // written as the part list.
    if (section >= snMainData && section <= snGeomProperties) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        Grid& grid = ctx.dashboard.grid(section);
        // Rows 1..n hold the n members in sectionMembers order, which is why the loop reads row 1
        // upward alongside the members.
        grid.setRowCount(int(members.size()) + 1);
        int row = 1;
        for (const ParameterIndex index : members) {
            checkpoint(ctx);
            writeDataRow(ctx, index, grid.text(row++, 1), journal);
            progress.advance(step);
        }
    } else {
        ctx.dashboard.grid(snPartList).setRowCount(kPartListEntries + 1);
        for (int entry = 1; entry <= kPartListEntries; ++entry) {
            checkpoint(ctx);
            writePartListRow(ctx, entry, PartEntryForm::Section, journal);
            progress.advance(step);
        }
    }
    // The bar is forced to 100 at the end, whatever the steps added up to.
    progress.set(100);
}

void writeRowsCommand(CommandContext& ctx, const QVector<DashboardRow>& rows)
{
    ProgressTracker progress(ctx.op);
    WriteJournal journal;
    int differences = 0;
    // Verification runs inside the bracket after all rows, and it checks only what this command
    // put in the journal.
    const bool completed = runBracketed(ctx, [&] {
        progress.set(0);
        for (const DashboardRow& row : rows) {
            checkpoint(ctx);
            writeDashboardRow(ctx, row.section, row.row, journal);
        }
        if (ctx.verifyAfterWrite)
            differences = verifyWrites(ctx, journal);
    });
    finishWrite(ctx, journal, completed, differences);
    // A run that did not complete leaves the bar where it stopped.
    if (completed)
        progress.set(100);
}

void writeParameterCommand(CommandContext& ctx)
{
    const int section = resolveTargetGrid(ctx.dashboard);
    // Only the current row of the grid chosen by resolveTargetGrid is written, through the same
    // path as a list of rows.
    writeRowsCommand(ctx, {{section, ctx.dashboard.grid(section).currentRow}});
}

void writeSectionCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    WriteJournal journal;
    int differences = 0;
    const bool completed = runBracketed(ctx, [&] {
        writeSection(ctx, ctx.dashboard.activeSection, progress, journal);
        if (ctx.verifyAfterWrite)
            differences = verifyWrites(ctx, journal);
    });
    finishWrite(ctx, journal, completed, differences);
}

void writeAllSectionsCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    WriteJournal journal;
    int differences = 0;
    const bool completed = runBracketed(ctx, [&] {
        // Every section is activated and then written in turn. One journal gathers them all, so
        // one verification covers every section, and the bar restarts at 0 for each section.
        for (int section = 0; section < kSectionCount; ++section) {
            activateSection(ctx, section);
            writeSection(ctx, section, progress, journal);
        }
        if (ctx.verifyAfterWrite)
            differences = verifyWrites(ctx, journal);
    });
    finishWrite(ctx, journal, completed, differences);
}

} // namespace korvane
