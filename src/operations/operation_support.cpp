/*
 * Shared helpers for reader commands. Cell updates go to the dashboard model and then to the
 * Operator. Cancellation and port loss are checked between steps and turned into exceptions.
 * runBracketed wraps a command body in bracket frames and converts those exceptions into a status
 * text. ProgressTracker and sectionProgressStep move the progress bar by a fixed step per
 * parameter or entry.
 */
#include "operations/operation_support.h"

#include "tagdata/catalogue.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

namespace korvane {

Q_LOGGING_CATEGORY(lcOperations, "korvane.operations")

void setCell(CommandContext& ctx, int section, int row, int column, const QString& text)
{
    // The model is updated before the view is notified, so a handler reading the grid already sees
    // the new text.
    ctx.dashboard.grid(section).setText(row, column, text);
    ctx.op.cellTextChanged(section, row, column, text);
}

void activateSection(CommandContext& ctx, int section)
{
    ctx.dashboard.activeSection = section;
    ctx.op.setActiveSection(section);
}

void checkpoint(CommandContext& ctx)
{
    // Cancellation is checked before the port, so a cancel reports CANCELLED rather than a port
    // error.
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

bool runBracketed(CommandContext& ctx, const std::function<void()>& body)
{
    // Clears any cancel left over from an earlier command, so it cannot stop this one.
    ctx.link.clearCancel();
    try {
        ctx.link.sendBracketFrame(true);
        try {
            body();
        } catch (const CommandCancelled&) {
            ctx.link.sendBracketFrame(false);
            ctx.op.setStatusText(spOutcome, QStringLiteral("CANCELLED"));
            return false;
        }
        ctx.link.sendBracketFrame(false);
        return true;
    } catch (const PortError& error) {
        reportPortError(ctx.op, error);
        return false;
    }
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
    // One rounded step per member. Example: 7 members give lround(14.28) = 14, reaching 98, and
    // readSection then sets 100 at the end. The part list uses 2 per entry instead.
    return int(std::lround(100.0 / double(sectionMembers(section).size())));
}

} // namespace korvane
