#include "commands/reading.h"

#include "commands/block_reader.h"
#include "commands/operation_support.h"
#include "safety/tag_knowledge.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcReading, "korvane.reading")

namespace {

constexpr int kPartEntryRetries = 5;
// The ordering code: the first 20 bytes of a part-list entry.
constexpr int kPartCodeBytes = 20;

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
    ctx.result.record(name, ValueOutcome::ReadFailed);
}

// A value read from the tag whose cells leave count bytes out says so, in the console and in
// the result.
void noteUnshownBytes(CommandContext& ctx, const QString& name, int count)
{
    const UnshownBytes unshown{name, count};
    if (unshown.count == 0)
        return;
    ctx.op.appendConsole(unshownBytesText(unshown));
    ctx.result.unshownBytes.append(unshown);
}

// One attempt: the entry's values, or a ConversionError when its bytes do not decode.
PartEntryValues decodeEntry(const QString& hex)
{
    const QuantityEdition packed = unpackQuantityEdition(hex);
    return {hexToPrintableText(hex, kPartCodeBytes), packed.quantity, packed.edition};
}

void fillPartListRow(CommandContext& ctx, int entry, const PartEntryValues& values, ValueOrigin origin)
{
    setCell(ctx, snPartList, entry, 1, values.code);
    setCell(ctx, snPartList, entry, 2, values.quantity == 0 ? QString() : QString::number(values.quantity));
    setCell(ctx, snPartList, entry, 3, values.edition);
    setOrigin(ctx, snPartList, entry, origin);
}

// Reads the blocks of range that no earlier value has read, stopping at a failed one; the
// command can stop between two block reads as between two rows.
std::optional<QString> hexFromBlocks(CommandContext& ctx, BlockReader& blocks, const TagRange& range)
{
    for (const int block : blocks.unreadBlocks(range)) {
        checkpoint(ctx);
        if (!blocks.read(ctx.link, ctx.op, block))
            break;
    }
    return blocks.hexOf(range);
}

// A parameter's bytes: from the command's blocks when it has them (a counter has its own
// request), else by the parameter's own requests. Nothing when a read failed.
std::optional<QString> parameterHex(CommandContext& ctx, ParameterIndex index, BlockReader* blocks)
{
    const QVector<TagRange> ranges = parameterRanges(index);
    if (!blocks || ranges.isEmpty())
        return readParameterBlock(ctx.link, ctx.op, index);
    QString hex;
    for (const TagRange& range : ranges) {
        const std::optional<QString> part = hexFromBlocks(ctx, *blocks, range);
        if (!part)
            return std::nullopt;
        hex += *part;
    }
    return hex;
}

// The display text of the parameter as read now; nothing when it could not be read.
std::optional<QString> readParameterValue(CommandContext& ctx, ParameterIndex index, BlockReader* blocks)
{
    const QString code = QString::fromLatin1(parameterDef(index).code);
    const std::optional<QString> hex = parameterHex(ctx, index, blocks);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading %1").arg(code));
    if (!hex) {
        reportReadFailure(ctx, code);
        return std::nullopt;
    }
    try {
        const QString text = decodeParameterHex(index, *hex);
        ctx.op.appendConsole(QStringLiteral("Parameter %1 = %2").arg(code, text));
        if (parameterDef(index).kind == pkText)
            noteUnshownBytes(ctx, code, unshownByteCount(*hex, parameterDef(index).length));
        ctx.result.record(code, ValueOutcome::Read);
        noteParameterRead(ctx, index, *hex);
        return text;
    } catch (const ConversionError& error) {
        qCInfo(lcReading) << "decoding" << code << "failed:" << error.text();
        reportReadFailure(ctx, code);
        return std::nullopt;
    }
}

// Before retry k (1..5) of entry n: the command can stop here; the console counts the retry.
void announceRetry(CommandContext& ctx, int entry, int retry)
{
    checkpoint(ctx);
    ctx.op.appendConsole(QStringLiteral("RETRY ATTEMPT %1 (max %2)").arg(retry).arg(kPartEntryRetries));
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading D%1").arg(entry));
}

// Entry n read with up to five retries; nothing when every attempt failed. firstHex, when
// given, is the first attempt's bytes (read in a block); the retries read the entry alone.
std::optional<PartEntryValues> readPartEntry(CommandContext& ctx, int entry,
                                             const std::optional<QString>& firstHex = std::nullopt)
{
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading D%1").arg(entry));
    for (int retry = 0;; ++retry) {
        if (const std::optional<QString> hex = retry == 0 && firstHex ? firstHex : readPartEntryBlock(ctx.link, ctx.op, entry)) {
            try {
                const PartEntryValues values = decodeEntry(*hex);
                // One multi-argument arg(): a '%' in a code read from the tag is not a placeholder.
                ctx.op.appendConsole(QStringLiteral("Parameter D%1: Code=%2, Qnt=%3, Edition=%4")
                                         .arg(QString::number(entry), values.code,
                                              QString::number(values.quantity), values.edition));
                noteUnshownBytes(ctx, entryName(entry), unkeptPartEntryByteCount(*hex));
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
        announceRetry(ctx, entry, retry + 1);
    }
}

// Entry n from the command's blocks. A block that fails is read again up to five times, as
// the entry alone would be; an entry whose block failed every time is reported failed, one
// whose bytes do not decode is retried alone.
std::optional<PartEntryValues> readPartEntryFromBlocks(CommandContext& ctx, int entry, BlockReader& blocks)
{
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading D%1").arg(entry));
    const TagRange range = partEntryRange(entry);
    for (const int block : blocks.unreadBlocks(range)) {
        checkpoint(ctx);
        for (int retry = 0; !blocks.read(ctx.link, ctx.op, block) && retry < kPartEntryRetries; ++retry)
            announceRetry(ctx, entry, retry + 1);
    }
    const std::optional<QString> hex = blocks.hexOf(range);
    if (!hex) {
        reportReadFailure(ctx, entryName(entry));
        return std::nullopt;
    }
    return readPartEntry(ctx, entry, hex);
}

// A value shown from the tag, with the proof epoch its last answer came in.
void noteTaken(CommandContext& ctx, const QString& name, int section, int row)
{
    ctx.valuesTaken.append({name, section, row, ctx.link.proofEpoch()});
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
        throw;
    }
}

void readDataSection(CommandContext& ctx, int section, ProgressTracker& progress, BlockReader* blocks)
{
    const QVector<ParameterIndex> members = sectionMembers(section);
    Grid& grid = ctx.dashboard.grid(section);
    grid.setRowCount(int(members.size()) + 1);
    const int step = sectionProgressStep(section);
    int row = 1;
    for (const ParameterIndex index : members) {
        checkpoint(ctx);
        const ParameterDef& def = parameterDef(index);
        grid.rowTags[row] = index;
        readParameterRow(ctx, section, row, index, blocks);
        setCell(ctx, section, row, 2, QString::fromLatin1(def.unit));
        setCell(ctx, section, row, 3, QString::fromLatin1(def.description));
        progress.advance(step);
        ++row;
    }
}

void readPartListSection(CommandContext& ctx, ProgressTracker& progress, BlockReader* blocks)
{
    ctx.dashboard.grid(snPartList).setRowCount(kPartListEntries + 1);
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        checkpoint(ctx);
        readPartListRow(ctx, entry, blocks);
        progress.advance(sectionProgressStep(snPartList));
    }
}

// The blocks of a command reading sections in blocks; nothing when it reads per parameter.
std::optional<BlockReader> blocksFor(const CommandContext& ctx, const QVector<int>& sections)
{
    if (ctx.readMode != ReadMode::Blocks)
        return std::nullopt;
    QVector<TagRange> ranges;
    for (const int section : sections)
        ranges += sectionRanges(section);
    return BlockReader(ranges);
}

BlockReader* blocksOrNone(std::optional<BlockReader>& blocks)
{
    return blocks ? &*blocks : nullptr;
}

} // namespace

int resolveTargetGrid(const Dashboard& dashboard)
{
    const int page = dashboard.activeSection;
    return page >= snMainData && page <= snGeomProperties ? page : int(snPartList);
}

void readSection(CommandContext& ctx, int section, ProgressTracker& progress, BlockReader* blocks)
{
    progress.set(0);
    if (section >= snMainData && section <= snGeomProperties)
        readDataSection(ctx, section, progress, blocks);
    else
        readPartListSection(ctx, progress, blocks);
    progress.set(100);
}

void readParameterRow(CommandContext& ctx, int section, int row, ParameterIndex index, BlockReader* blocks)
{
    const QString code = QString::fromLatin1(parameterDef(index).code);
    const auto show = [&](const std::optional<QString>& text) {
        setCell(ctx, section, row, 1, text.value_or(QString()));
        setOrigin(ctx, section, row, text ? ValueOrigin::Read : ValueOrigin::ReadFailed);
        if (text)
            noteTaken(ctx, code, section, row);
    };
    guardRead(ctx, code, [&] { show(readParameterValue(ctx, index, blocks)); }, [&] { show(std::nullopt); });
}

void readPartListRow(CommandContext& ctx, int entry, BlockReader* blocks)
{
    const auto show = [&](const std::optional<PartEntryValues>& values) {
        fillPartListRow(ctx, entry, values.value_or(PartEntryValues{}),
                        values ? ValueOrigin::Read : ValueOrigin::ReadFailed);
        if (values)
            noteTaken(ctx, entryName(entry), snPartList, entry);
    };
    guardRead(
        ctx, entryName(entry),
        [&] { show(blocks ? readPartEntryFromBlocks(ctx, entry, *blocks) : readPartEntry(ctx, entry)); },
        [&] { show(std::nullopt); });
}

QVector<TagRange> sectionRanges(int section)
{
    QVector<TagRange> ranges;
    if (section >= snMainData && section <= snGeomProperties) {
        for (const ParameterIndex index : sectionMembers(section))
            ranges += parameterRanges(index);
    } else {
        for (int entry = 1; entry <= kPartListEntries; ++entry)
            ranges.append(partEntryRange(entry));
    }
    return ranges;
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
            if (row >= 1 && row <= kPartListEntries)
                readPartListRow(ctx, row);
        } else if (const int index = grid.rowTag(row); row >= 1 && index >= 0 && index < kParameterCount) {
            readParameterRow(ctx, section, row, index);
        }
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

CommandResult readSectionCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    runBracketed(ctx, [&] {
        learnValuesTag(ctx);
        const int section = ctx.dashboard.activeSection;
        std::optional<BlockReader> blocks = blocksFor(ctx, {section});
        readSection(ctx, section, progress, blocksOrNone(blocks));
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

// In blocks, one plan covers every section read: values of different sections share blocks.
CommandResult readAllSectionsCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    runBracketed(ctx, [&] {
        learnValuesTag(ctx);
        QVector<int> sections;
        for (int section = 0; section < kSectionCount; ++section)
            if (ctx.dashboard.sectionVisible.at(std::size_t(section)))
                sections.append(section);
        std::optional<BlockReader> blocks = blocksFor(ctx, sections);
        for (const int section : sections) {
            activateSection(ctx, section);
            readSection(ctx, section, progress, blocksOrNone(blocks));
        }
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

} // namespace korvane
