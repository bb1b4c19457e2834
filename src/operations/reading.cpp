#include "operations/reading.h"

#include "operations/block_transfer.h"
#include "operations/operation_support.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcReading, "korvane.reading")

namespace {

constexpr int kPartEntryRetries = 5;

void fillPartListRow(CommandContext& ctx, int entry, const PartEntryValues& values)
{
    setCell(ctx, snPartList, entry, 1, values.code);
    setCell(ctx, snPartList, entry, 2, values.quantity == 0 ? QString() : QString::number(values.quantity));
    setCell(ctx, snPartList, entry, 3, values.edition);
}

void readDataSection(CommandContext& ctx, int section, ProgressTracker& progress)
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
        setCell(ctx, section, row, 1, readParameterValue(ctx, index));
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
        fillPartListRow(ctx, entry, readPartEntry(ctx, entry));
        progress.advance(sectionProgressStep(snPartList));
    }
}

// One attempt: the entry's values, or a ConversionError when its bytes do not decode.
PartEntryValues decodeEntry(const QString& hex)
{
    const QuantityEdition packed = unpackQuantityEdition(hex);
    return {hexToPrintableText(hex, 20), packed.quantity, packed.edition};
}

// The console line and status text of a parameter or entry that could not be read.
void reportReadFailure(Operator& op, const QString& name)
{
    op.appendConsole(QStringLiteral("Error reading parameter %1").arg(name));
    op.setStatusText(spOutcome, QStringLiteral("Error reading %1").arg(name));
}

} // namespace

int resolveTargetGrid(const Dashboard& dashboard)
{
    const int page = dashboard.activeSection;
    return page >= snMainData && page <= snGeomProperties ? page : int(snPartList);
}

void readSection(CommandContext& ctx, int section, ProgressTracker& progress)
{
    progress.set(0);
    if (section >= snMainData && section <= snGeomProperties)
        readDataSection(ctx, section, progress);
    else
        readPartListSection(ctx, progress);
    progress.set(100);
}

QString readParameterValue(CommandContext& ctx, ParameterIndex index)
{
    const QString code = QString::fromLatin1(parameterDef(index).code);
    const QString hex = readParameterBlock(ctx.link, index);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading %1").arg(code));
    try {
        const QString text = decodeParameterHex(index, hex);
        ctx.op.appendConsole(QStringLiteral("Parameter %1 = %2").arg(code, text));
        return text;
    } catch (const ConversionError& error) {
        qCInfo(lcReading) << "decoding" << code << "failed:" << error.text();
        reportReadFailure(ctx.op, code);
        return {};
    }
}

QString readPartEntryHex(CommandContext& ctx, int entry)
{
    const ParameterDef& def = parameterDef(piD);
    ctx.op.setStatusText(spOutcome, QStringLiteral("Reading D%1").arg(entry));
    const QByteArray request = buildReadFrame(std::uint32_t(def.area), std::uint32_t(def.bank),
                                              std::uint32_t(def.offset + (entry - 1) * kPartEntryLength),
                                              std::uint32_t(kPartEntryLength));
    try {
        const QByteArray answer = ctx.link.exchange(request, kExchangeWaitMs);
        const ReaderStatus status = ctx.link.checkResponse(answer);
        if (status != rsOk) {
            ctx.op.setStatusText(spOutcome, statusText(status));
            return {};
        }
        return QString::fromLatin1(answer.mid(8, 2 * kPartEntryLength));
    } catch (const PortError& error) {
        qCWarning(lcReading) << "reading D" << entry << "failed:" << error.text();
        reportReadFailure(ctx.op, QStringLiteral("D%1").arg(entry));
        return {};
    }
}

PartEntryValues readPartEntry(CommandContext& ctx, int entry)
{
    for (int retry = 0;; ++retry) {
        try {
            const PartEntryValues values = decodeEntry(readPartEntryHex(ctx, entry));
            // One multi-argument arg(): a '%' in a code read from the tag is not a placeholder.
            ctx.op.appendConsole(QStringLiteral("Parameter D%1: Code=%2, Qnt=%3, Edition=%4")
                                     .arg(QString::number(entry), values.code, QString::number(values.quantity),
                                          values.edition));
            return values;
        } catch (const ConversionError& error) {
            qCInfo(lcReading) << "decoding D" << entry << "failed:" << error.text();
        }
        if (retry == kPartEntryRetries) {
            reportReadFailure(ctx.op, QStringLiteral("D%1").arg(entry));
            return {};
        }
        checkpoint(ctx);
        ctx.op.appendConsole(QStringLiteral("RETRY ATTEMPT %1 (max %2)").arg(retry + 1).arg(kPartEntryRetries));
    }
}

void readParameterCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    const bool completed = runBracketed(ctx, [&] {
        progress.set(0);
        const int section = resolveTargetGrid(ctx.dashboard);
        const Grid& grid = ctx.dashboard.grid(section);
        const int row = grid.currentRow;
        if (section == snPartList) {
            if (row >= 1 && row <= kPartListEntries)
                fillPartListRow(ctx, row, readPartEntry(ctx, row));
        } else if (const int index = grid.rowTag(row); row >= 1 && index >= 0 && index < kParameterCount) {
            setCell(ctx, section, row, 1, readParameterValue(ctx, index));
        }
    });
    if (!completed)
        return;
    ctx.op.setStatusText(spOutcome, QStringLiteral("DONE"));
    progress.set(100);
}

void readSectionCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    if (runBracketed(ctx, [&] { readSection(ctx, ctx.dashboard.activeSection, progress); }))
        ctx.op.setStatusText(spOutcome, QStringLiteral("DONE"));
}

void readAllSectionsCommand(CommandContext& ctx)
{
    ProgressTracker progress(ctx.op);
    const bool completed = runBracketed(ctx, [&] {
        for (int section = 0; section < kSectionCount; ++section) {
            if (!ctx.dashboard.sectionVisible.at(std::size_t(section)))
                continue;
            activateSection(ctx, section);
            readSection(ctx, section, progress);
        }
    });
    if (completed)
        ctx.op.setStatusText(spOutcome, QStringLiteral("DONE"));
}

} // namespace korvane
