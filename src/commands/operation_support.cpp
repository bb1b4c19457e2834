#include "commands/operation_support.h"

#include "tagdata/catalogue.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {

Q_LOGGING_CATEGORY(lcOperations, "korvane.operations")

void setCell(CommandContext& ctx, int section, int row, int column, const QString& text)
{
    ctx.dashboard.grid(section).setText(row, column, text);
    ctx.op.cellTextChanged(section, row, column, text);
}

void setOrigin(CommandContext& ctx, int section, int row, ValueOrigin origin)
{
    ctx.dashboard.grid(section).setOrigin(row, origin);
    // What the tag holds of a value it could not be read is not known.
    if (origin == ValueOrigin::ReadFailed)
        ctx.dashboard.tagKnowledge.setHeld(section, row, {});
    ctx.op.valueOriginChanged(section, row, origin);
}

void activateSection(CommandContext& ctx, int section)
{
    ctx.dashboard.activeSection = section;
    ctx.op.setActiveSection(section);
}

void checkpoint(CommandContext& ctx)
{
    if (ctx.link.cancelled())
        throw CommandCancelled{};
    if (!ctx.link.serial().isOpen())
        throw PortError(QStringLiteral("The reader's port is no longer open."));
}

void reportPortError(Operator& op, const PortError& error)
{
    qCWarning(lcOperations) << "port error:" << error.text();
    op.showMessage(MessageIcon::Error, kProgramTitle,
                   QStringLiteral("The command was stopped: the reader's port failed.\r\n%1").arg(error.text()));
    op.setStatusText(spOutcome, QStringLiteral("PORT ERROR"));
}

void reportReaderSilence(CommandContext& ctx, const ReaderSilence& silence)
{
    qCWarning(lcOperations) << "reader silent:" << silence.text();
    QStringList lines = failureSummary(ctx.result);
    lines.removeFirst();
    lines.prepend(silence.text());
    ctx.op.showMessage(MessageIcon::Error, kProgramTitle, lines.join(QStringLiteral("\r\n")));
    ctx.op.setStatusText(spOutcome, QStringLiteral("READER DOES NOT ANSWER"));
}

void dropUntrustedValues(CommandContext& ctx, std::uint64_t untrustedFrom)
{
    // A read-back may have been another request's answer: what it found is not known.
    CommandResult& result = ctx.result;
    for (const QString& name : std::exchange(result.differing, {}))
        if (!result.notVerified.contains(name))
            result.notVerified.append(name);
    for (const TakenValue& value : ctx.valuesTaken) {
        if (value.epoch < untrustedFrom)
            continue;
        // An acknowledgement that may have been another request's proves nothing.
        if (ctx.result.names(ValueOutcome::Written).contains(value.name)) {
            ctx.result.record(value.name, ValueOutcome::MayBeIncomplete);
            continue;
        }
        // A value the command went on to write has the write's outcome; only a read one is dropped.
        if (value.section < 0 || !ctx.result.names(ValueOutcome::Read).contains(value.name))
            continue;
        const int columns = value.section == snPartList ? 3 : 1;
        for (int column = 1; column <= columns; ++column)
            setCell(ctx, value.section, value.row, column, QString());
        setOrigin(ctx, value.section, value.row, ValueOrigin::ReadFailed);
        ctx.result.record(value.name, ValueOutcome::ReadFailed);
        ctx.result.unshownBytes.removeIf([&](const UnshownBytes& unshown) { return unshown.name == value.name; });
    }
}

void reportUnclaimedAnswer(CommandContext& ctx, const UnclaimedAnswer& unclaimed)
{
    qCWarning(lcOperations) << "unclaimed answer:" << unclaimed.text();
    ctx.op.showMessage(MessageIcon::Error, kProgramTitle, failureSummary(ctx.result).join(QStringLiteral("\r\n")));
    ctx.op.setStatusText(spOutcome, QStringLiteral("ANSWER NOBODY ASKED FOR"));
}

void runBracketed(CommandContext& ctx, const std::function<void()>& body)
{
    ctx.result = CommandResult{};
    ctx.valuesTaken.clear();
    try {
        ctx.link.sendBracketFrame(true);
        try {
            body();
        } catch (const CommandCancelled&) {
            // The operator asked to stop between two rows.
            ctx.result.outcome = CommandOutcome::Cancelled;
        }
        ctx.link.sendBracketFrame(false);
        if (ctx.result.outcome == CommandOutcome::Cancelled)
            ctx.op.setStatusText(spOutcome, QStringLiteral("CANCELLED"));
    } catch (const UnclaimedAnswer& unclaimed) {
        // No close bracket: the values are what matters, and the link is in step for the next command.
        ctx.result.outcome = CommandOutcome::AnswerUnclaimed;
        dropUntrustedValues(ctx, unclaimed.untrustedFrom());
        reportUnclaimedAnswer(ctx, unclaimed);
    } catch (const ReaderSilence& silence) {
        // No close bracket: it would only wait for the reader once more.
        ctx.result.outcome = CommandOutcome::ReaderSilent;
        if (silence.untrustedFrom())
            dropUntrustedValues(ctx, *silence.untrustedFrom());
        reportReaderSilence(ctx, silence);
    } catch (const PortError& error) {
        ctx.result.outcome = CommandOutcome::PortFailed;
        reportPortError(ctx.op, error);
    }
}

CommandResult finishCommand(CommandContext& ctx, const QString& doneText, ProgressTracker& progress)
{
    if (ctx.result.outcome != CommandOutcome::Completed)
        return ctx.result;
    const QStringList failures = failureSummary(ctx.result);
    // Cells nobody touched are named in the summary; a write that did everything else is done.
    const CommandResult& result = ctx.result;
    const bool onlyLeftOut = failures.size() == 1 && !result.names(ValueOutcome::Untouched).isEmpty()
        && !(result.names(ValueOutcome::Written) + result.names(ValueOutcome::Unchanged)).isEmpty();
    ctx.op.setStatusText(spOutcome, failures.isEmpty() || onlyLeftOut ? doneText : failures.constFirst());
    progress.set(100);
    return ctx.result;
}

void ProgressTracker::set(int position)
{
    position_ = position;
    op_.setProgress(position_);
}

void ProgressTracker::advance(int step)
{
    set(std::min(100, position_ + step));
}

int sectionProgressStep(int section)
{
    if (section == snPartList)
        return 2;
    return int(std::lround(100.0 / double(sectionMembers(section).size())));
}

} // namespace korvane
