#include "commands/write_verification.h"

#include "commands/operation_support.h"

namespace korvane {

namespace {

// The tag's bytes at the chunk's place, as upper-case hex; nothing when the read failed.
std::optional<QString> readBack(ReaderLink& link, const WriteJournal::Chunk& chunk)
{
    const int bytes = int(chunk.hex.size() / 2);
    const Answer answer = link.transact(buildReadFrame(chunk.area, chunk.bank, chunk.offset, std::uint32_t(bytes)),
                                        AnswerExpectation::blockData(bytes), kExchangeWaitMs);
    if (!answer.ok())
        return std::nullopt;
    return parseBlockHex(answer.frame);
}

// CL must read zero; NS counts one writing cycle per block write since its reset. Nothing
// when the counter could not be read.
std::optional<bool> counterMatches(ReaderLink& link, ParameterIndex counter, const WriteJournal& journal)
{
    const QByteArray& request = counter == piCL ? frames::counterReadCL : frames::counterReadNS;
    const Answer answer = link.transact(request, {AnswerShape::Counter}, kExchangeWaitMs);
    if (!answer.ok())
        return std::nullopt;
    bool ok = false;
    const qint64 value = parseCounterHex(answer.frame).toLongLong(&ok, 16);
    const qint64 allowed = counter == piCL ? 0 : journal.blockWritesSinceNsReset;
    return ok && value >= 0 && value <= allowed;
}

// A value the reader refused stays not written whatever its read-back says; one that holds
// the new bytes all the same is named.
void checkRefused(CommandContext& ctx, const WriteJournal& journal, const QString& name)
{
    for (const WriteJournal::Chunk& chunk : journal.chunks) {
        if (chunk.name != name)
            continue;
        checkpoint(ctx);
        if (readBack(ctx.link, chunk) != chunk.hex)
            return;
    }
    ctx.result.refusedYetHeld.append(name);
    ctx.op.appendConsole(QStringLiteral("REFUSED, yet the tag holds the new value: %1").arg(name));
}

} // namespace

void verifyWrites(CommandContext& ctx, const WriteJournal& journal)
{
    QStringList& differing = ctx.result.differing;
    QStringList& notVerified = ctx.result.notVerified;
    // Only what was acknowledged is verified: a value that may be incomplete stays so.
    const QStringList written = ctx.result.names(ValueOutcome::Written);
    for (const WriteJournal::Chunk& chunk : journal.chunks) {
        if (differing.contains(chunk.name) || !written.contains(chunk.name))
            continue;
        checkpoint(ctx);
        const std::optional<QString> held = readBack(ctx.link, chunk);
        if (!held) {
            if (!notVerified.contains(chunk.name))
                notVerified.append(chunk.name);
        } else if (*held != chunk.hex) {
            differing.append(chunk.name);
            notVerified.removeAll(chunk.name);
        }
    }
    QStringList refused;
    for (const WriteJournal::Chunk& chunk : journal.chunks)
        if (!refused.contains(chunk.name) && ctx.result.names(ValueOutcome::NotWritten).contains(chunk.name))
            refused.append(chunk.name);
    for (const QString& name : refused)
        checkRefused(ctx, journal, name);
    for (const ParameterIndex counter : journal.resetCounters) {
        checkpoint(ctx);
        const std::optional<bool> matches = counterMatches(ctx.link, counter, journal);
        if (!matches)
            notVerified.append(QLatin1String(parameterDef(counter).code));
        else if (!*matches)
            differing.append(QLatin1String(parameterDef(counter).code));
    }
    for (const QString& name : differing)
        ctx.op.appendConsole(QStringLiteral("VERIFY: %1 differs on the tag").arg(name));
    for (const QString& name : notVerified)
        ctx.op.appendConsole(QStringLiteral("NOT VERIFIED: %1 could not be read back").arg(name));
    ctx.result.verified = true;
}

} // namespace korvane
