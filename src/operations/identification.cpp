/*
 * Checks whether a tag is in the reader's field and stores its type and UID in ctx.tag. One
 * presence exchange is sent between the opening and closing bracket frames. The outcome is shown
 * on the console, in a message box and in the tag panel. Read commands are enabled only when a
 * full UID was received; a failure disables them and the expert button is left as it was.
 */
#include "operations/commands.h"
#include "operations/operation_support.h"

namespace korvane {

namespace {

void showTagNotFound(CommandContext& ctx)
{
    Operator& op = ctx.op;
    op.appendConsole(QStringLiteral("\r\n--TAG DATA--"));
    op.appendConsole(QStringLiteral("TYPE: none"));
    op.appendConsole(QStringLiteral("UID: none"));
    op.showMessage(MessageIcon::Error, kProgramTitle,
                   QStringLiteral("READING TAG ERROR\r\nPlease check the presence of the TAG"));
    op.setStatusText(spTag, QStringLiteral("TAG UID: ?"));
    op.setStatusText(spOutcome, statusText(rsNoTag));
    // Read commands stay disabled until a later identification succeeds.
    op.setControlEnabled(Control::ReadCommands, false);
}

void showTagFound(CommandContext& ctx)
{
    Operator& op = ctx.op;
    op.appendConsole(QStringLiteral("\r\n--TAG DATA--"));
    op.appendConsole(QStringLiteral("TYPE: ") + ctx.tag.tagTypeStr);
    op.appendConsole(QStringLiteral("UID: ") + ctx.tag.tagUIdStr);
    op.showMessage(MessageIcon::Information, kProgramTitle,
                   QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID %1").arg(ctx.tag.tagUIdStr));
    op.setStatusText(spTag, QStringLiteral("TAG UID: ") + ctx.tag.tagUIdStr);
    op.setControlEnabled(Control::ReadCommands, true);
    op.setControlEnabled(Control::ExpertButton, true);
}

} // namespace

bool identifyTag(CommandContext& ctx)
{
    // Cleared first, so a failed identification never leaves the previous tag's UID in ctx.tag.
    ctx.tag = TagIdentity{};
    try {
        ctx.link.sendBracketFrame(true);
        // Answer: SOH "FF" STX "18" type(2) UID(14) ETX BCC CR; the data starts at character 9.
        const QByteArray answer = ctx.link.exchange(frames::tagPresence, kExchangeWaitMs);
        const ReaderStatus status = ctx.link.checkResponse(answer);
        // The bracket is closed before the status is checked, so it is closed on both the success
        // and the failure path.
        ctx.link.sendBracketFrame(false);
        if (status != rsOk) {
            showTagNotFound(ctx);
            return false;
        }
        ctx.tag.tagTypeStr = QString::fromLatin1(answer.mid(8, 2));
        ctx.tag.tagUIdStr = QString::fromLatin1(answer.mid(10, 14));
    } catch (const PortError& error) {
        reportPortError(ctx.op, error);
        return false;
    }
    // A short answer gives a UID under 14 characters, because mid stops at the end of the data.
    // That case is treated as no tag even though the status was rsOk.
    if (ctx.tag.tagUIdStr.size() < 14) {
        showTagNotFound(ctx);
        return false;
    }
    showTagFound(ctx);
    return true;
}

} // namespace korvane
