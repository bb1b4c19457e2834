/*
 * Runs CHECK TAG PRESENCE: one presence request inside runBracketed, whose answer sets ctx.tag and
 * adopts the UID into the dashboard's tag knowledge. When the command completes, the result
 * records "UID" as Read or ReadFailed. Console lines, the status bar, a message box and the
 * control states then report the outcome.
 */
#include "commands/commands.h"
#include "commands/operation_support.h"

namespace korvane {

namespace {

void showTagNotFound(CommandContext& ctx)
{
    Operator& op = ctx.op;
    op.appendConsole(QStringLiteral("\r\n--TAG DATA--"));
    op.appendConsole(QStringLiteral("TYPE: none"));
    op.appendConsole(QStringLiteral("UID: none"));
    // The status bar says it before the box does, not after the box is answered.
    op.setStatusText(spTag, QStringLiteral("TAG UID: ?"));
    // The status line is set before the modal box, so it already shows while the box waits for an
    // answer.
    op.setStatusText(spOutcome, statusText(rsNoTag));
    op.showMessage(MessageIcon::Error, kProgramTitle,
                   QStringLiteral("READING TAG ERROR\r\nPlease check the presence of the TAG"));
    // A missing tag disables the read commands; the expert button is left as it was.
    op.setControlEnabled(Control::ReadCommands, false);
}

void showTagFound(CommandContext& ctx)
{
    Operator& op = ctx.op;
    op.appendConsole(QStringLiteral("\r\n--TAG DATA--"));
    op.appendConsole(QStringLiteral("TYPE: ") + ctx.tag.tagTypeStr);
    op.appendConsole(QStringLiteral("UID: ") + ctx.tag.tagUIdStr);
    op.setStatusText(spTag, QStringLiteral("TAG UID: ") + ctx.tag.tagUIdStr);
    op.showMessage(MessageIcon::Information, kProgramTitle,
                   QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID %1").arg(ctx.tag.tagUIdStr));
    op.setControlEnabled(Control::ReadCommands, true);
    op.setControlEnabled(Control::ExpertButton, true);
}

} // namespace

CommandResult identifyTag(CommandContext& ctx)
{
    // Cleared first, so a failed or interrupted request leaves no earlier tag's UID behind.
    ctx.tag = TagIdentity{};
    runBracketed(ctx, [&] {
        const Answer answer = ctx.link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
        if (answer.ok()) {
            const PresenceData presence = parsePresence(answer.frame);
            ctx.tag = {presence.tagType, presence.tagUId};
            ctx.dashboard.tagKnowledge.adoptTag(presence.tagUId);
        }
    });
    // A UID that may be another answer's is no UID.
    if (ctx.result.outcome == CommandOutcome::AnswerUnclaimed)
        ctx.tag = TagIdentity{};
    // Any interruption returns without recording "UID" and without showing either box.
    if (ctx.result.outcome != CommandOutcome::Completed)
        return ctx.result;
    const bool found = !ctx.tag.tagUIdStr.isEmpty();
    ctx.result.record(QStringLiteral("UID"), found ? ValueOutcome::Read : ValueOutcome::ReadFailed);
    if (found)
        showTagFound(ctx);
    else
        showTagNotFound(ctx);
    // Set only on failure, because the error box has already told the operator and a summary would
    // repeat it.
    ctx.result.failureShown = !found;
    return ctx.result;
}

} // namespace korvane
