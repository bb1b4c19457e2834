/*
 * Reads tag values into the dashboard grids. Commands run inside runBracketed and call
 * learnValuesTag first. They then read one row, the active section, or every visible section. A
 * data row reads one catalogue parameter, decodes it and records the outcome. A part-list row
 * reads entry Dn and retries decoding several times. guardRead lets a port failure mark the row as
 * failed before the exception reaches runBracketed. checkpoint runs between rows, so a cancel
 * stops the command between values rather than in the middle of one.
 */
#include "operations/reading.h"

#include "operations/block_transfer.h"
#include "operations/operation_support.h"
#include "operations/tag_knowledge.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcReading, "korvane.reading")

namespace {

// Retries after the first attempt, so each entry gets at most six attempts.
constexpr int kPartEntryRetries = 5;

struct PartEntryValues {
    QString code;
    unsigned quantity = 0;
    QString edition;
};

QString entryName(int entry)
{
    return QStringLiteral("D%1").arg(entry);
}

// The console line and status text of a parameter or entry that could not be read.
void reportReadFailure(CommandContext& ctx, const QString& name)
{
    ctx.op.appendConsole(QStringLiteral("Error reading parameter %1").arg(name));
    ctx.op.setStatusText(spOutcome, QStringLiteral("Error reading %1").arg(name));
    // Every failure is recorded in ctx.result, which the command's final report draws on.
    ctx.result.record(name, ValueOutcome::ReadFailed);
}

// One attempt: the entry's values, or a ConversionError when its bytes do not decode.
PartEntryValues decodeEntry(const QString& hex)
{
    const QuantityEdition packed = unpackQuantityEdition(hex);
    return {hexToPrintableText(hex, 20), packed.quantity, packed.edition};
}

void fillPartListRow(CommandContext& ctx, int entry, const PartEntryValues& values, ValueOrigin origin)
{
    setCell(ctx, snPartList, entry, 1, values.code);
    // A quantity of 0 is shown as an empty cell, the same as for a failed read.
    setCell(ctx, snPartList, entry, 2, values.quantity == 0 ? QString() : QString::number(values.quantity));
    setCell(ctx, snPartList, entry, 3, values.edition);
    setOrigin(ctx, snPartList, entry, origin);
}

// The display text of the parameter as read now; nothing when it could not be read.
std::optional<QString> readParameterValue(CommandContext& ctx, ParameterIndex index)
{
    const QString code = QString::fromLatin1(parameterDef(index).code);
    const std::optional<QString> hex = readParameterBlock(ctx.link, index);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading %1").arg(code));
    // Reaching the decode step does not mean the read succeeded; a reader error gives empty hex,
    // which is decoded like any other.
    if (!hex) {
        reportReadFailure(ctx, code);
        return std::nullopt;
    }
    try {
        const QString text = decodeParameterHex(index, *hex);
        ctx.op.appendConsole(QStringLiteral("Parameter %1 = %2").arg(code, text));
        ctx.result.record(code, ValueOutcome::Read);
        // Only a value that decoded is passed to noteParameterRead.
        noteParameterRead(ctx, index, *hex);
        return text;
    } catch (const ConversionError& error) {
        qCInfo(lcReading) << "decoding" << code << "failed:" << error.text();
        reportReadFailure(ctx, code);
        return std::nullopt;
    }
}

// Entry n read with up to five retries; nothing when every attempt failed.
std::optional<PartEntryValues> readPartEntry(CommandContext& ctx, int entry)
{
    // retry counts attempts already made: attempt 1 runs with retry 0, and when the sixth attempt
    // fails with retry 5, the failure is reported.
    for (int retry = 0;; ++retry) {
        ctx.op.setStatusText(spOutcome, QStringLiteral("Reading D%1").arg(entry));
        if (const std::optional<QString> hex = readPartEntryBlock(ctx.link, entry)) {
            try {
                const PartEntryValues values = decodeEntry(*hex);
                // One multi-argument arg(): a '%' in a code read from the tag is not a placeholder.
                ctx.op.appendConsole(QStringLiteral("Parameter D%1: Code=%2, Qnt=%3, Edition=%4")
                                         .arg(QString::number(entry), values.code,
                                              QString::number(values.quantity), values.edition));
                ctx.result.record(entryName(entry), ValueOutcome::Read);
                noteEntryRead(ctx, entry, *hex);
                return values;
            } catch (const ConversionError& error) {
                qCInfo(lcReading) << "decoding D" << entry << "failed:" << error.text();
            }
        }
        if (retry == kPartEntryRetries) {
            reportReadFailure(ctx, entryName(entry));
            return std::nullopt;
        }
        // Lets a cancel or a closed port end the retries at once instead of waiting for all six
        // attempts.
        checkpoint(ctx);
        ctx.op.appendConsole(QStringLiteral("RETRY ATTEMPT %1 (max %2)").arg(retry + 1).arg(kPartEntryRetries));
    }
}

// Runs one value's read; a port failure marks the value failed, in the result and in its
// cells, before it ends the command.
template <typename Read, typename MarkFailed>
void guardRead(CommandContext& ctx, const QString& name, Read read, MarkFailed markFailed)
{
    try {
        read();
    } catch (const PortError&) {
        ctx.op.appendConsole(QStringLiteral("Error reading parameter %1").arg(name));
        ctx.result.record(name, ValueOutcome::ReadFailed);
        markFailed();
        // Rethrown after the row is marked, so runBracketed still stops the command and reports
        // the port error.
        throw;
    }
}

void readDataSection(CommandContext& ctx, int section, ProgressTracker& progress)
{
    const QVector<ParameterIndex> members = sectionMembers(section);
    Grid& grid = ctx.dashboard.grid(section);
    // Row 0 is not used for parameters; members fill rows 1..n.
    grid.setRowCount(int(members.size()) + 1);
    const int step = sectionProgressStep(section);
    int row = 1;
    for (const ParameterIndex index : members) {
        checkpoint(ctx);
        const ParameterDef& def = parameterDef(index);
        // Records which parameter each row holds. readParameterCommand uses it through rowTag to
        // re-read the selected row.
        grid.rowTags[row] = index;
        readParameterRow(ctx, section, row, index);
        setCell(ctx, section, row, 2, QString::fromLatin1(def.unit));
        setCell(ctx, section, row, 3, QString::fromLatin1(def.description));
        progress.advance(step);
        ++row;
    }
}

void readPartListSection(CommandContext& ctx, ProgressTracker& progress)
{
    ctx.dashboard.grid(snPartList).setRowCount(kPartListEntries + 1);
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        checkpoint(ctx);
        readPartListRow(ctx, entry);
        progress.advance(sectionProgressStep(snPartList));
    }
}

} // namespace

int resolveTargetGrid(const Dashboard& dashboard)
{
    const int page = dashboard.activeSection;
    // Any active page outside the data-section range is read as the part list.
    return page >= snMainData && page <= snGeomProperties ? page : int(snPartList);
}

void readSection(CommandContext& ctx, int section, ProgressTracker& progress)
{
    progress.set(0);
    if (section >= snMainData && section <= snGeomProperties)
        readDataSection(ctx, section, progress);
    else
        readPartListSection(ctx, progress);
    // Forces the bar to full whatever the rounded steps added up to.
    progress.set(100);
}

void readParameterRow(CommandContext& ctx, int section, int row, ParameterIndex index)
{
    const auto show = [&](const std::optional<QString>& text) {
        // A failed read clears the value cell, so an old value never stays next to a ReadFailed
        // origin.
        setCell(ctx, section, row, 1, text.value_or(QString()));
        setOrigin(ctx, section, row, text ? ValueOrigin::Read : ValueOrigin::ReadFailed);
    };
    guardRead(ctx, QString::fromLatin1(parameterDef(index).code), [&] { show(readParameterValue(ctx, index)); },
              [&] { show(std::nullopt); });
}

void readPartListRow(CommandContext& ctx, int entry)
{
    const auto show = [&](const std::optional<PartEntryValues>& values) {
        fillPartListRow(ctx, entry, values.value_or(PartEntryValues{}),
                        values ? ValueOrigin::Read : ValueOrigin::ReadFailed);
    };
    guardRead(ctx, entryName(entry), [&] { show(readPartEntry(ctx, entry)); }, [&] { show(std::nullopt); });
}

CommandResult readParameterCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    runBracketed(ctx, [&] {
        progress.set(0);
        learnValuesTag(ctx);
        const int section = resolveTargetGrid(ctx.dashboard);
        const Grid& grid = ctx.dashboard.grid(section);
        const int row = grid.currentRow;
        if (section == snPartList) {
            // A selection outside entries 1..kPartListEntries reads nothing.
            if (row >= 1 && row <= kPartListEntries)
                readPartListRow(ctx, row);
        } else if (const int index = grid.rowTag(row); row >= 1 && index >= 0 && index < kParameterCount) {
            readParameterRow(ctx, section, row, index);
        }
    });
    // Runs even when runBracketed reported a cancel or port error, so each command ends with
    // finishCommand.
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

CommandResult readSectionCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    runBracketed(ctx, [&] {
        learnValuesTag(ctx);
        readSection(ctx, ctx.dashboard.activeSection, progress);
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

CommandResult readAllSectionsCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    runBracketed(ctx, [&] {
        learnValuesTag(ctx);
        for (int section = 0; section < kSectionCount; ++section) {
            // Hidden sections are skipped, and the progress bar restarts at 0 for each section
            // that is read.
            if (!ctx.dashboard.sectionVisible.at(std::size_t(section)))
                continue;
            // The section is activated first, so the view shows the grid being filled.
            activateSection(ctx, section);
            readSection(ctx, section, progress);
        }
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

} // namespace korvane
