/*
 * Lets a command thread act on the window: each call becomes a queued lambda run on the window's
 * thread, against the window's operator, console or box host. Only ask blocks: it waits on a
 * semaphore until the window's thread answers the box or finds boxes silenced. beginCommand and
 * endCommand bracket one command, so that a message repeated in it shows one box and a closing
 * console count. While unattended_ is set, messages go to the console, confirmations answer Cancel
 * and table updates are dropped.
 */
#include "app/thread_operator.h"

#include <QMetaObject>
#include <QSemaphore>
#include <memory>

namespace korvane {

namespace {

// The answer to one box, handed from the window's thread to the waiting command thread.
struct BoxAnswer {
    // Released exactly once per ask on the window's thread, whether a box was shown or boxes were
    // silenced.
    QSemaphore given;
    ThreadOperator::Answer answer;
};

} // namespace

ThreadOperator::ThreadOperator(QObject* windowContext, Operator& window, CommandBoxes& boxes, TimedConsole& console,
                               const std::atomic<bool>& closing)
    : context_(windowContext), window_(window), boxes_(boxes), console_(console), closing_(closing)
{
}

template <typename F> void ThreadOperator::post(F&& call)
{
    // Queued on context_, so the call runs in the window's event loop, never on the calling
    // thread.
    QMetaObject::invokeMethod(context_, std::forward<F>(call), Qt::QueuedConnection);
}

void ThreadOperator::beginCommand()
{
    silenced_ = false;
    shownTexts_.clear();
    repeats_.clear();
}

void ThreadOperator::endCommand()
{
    // Example: a text shown once and repeated three times adds "the same error 3 more times:
    // text".
    for (const QString& text : std::as_const(shownTexts_))
        if (const int more = repeats_.value(text); more > 0)
            appendConsole(QStringLiteral("the same error %1 more times: %2").arg(QString::number(more), text));
    shownTexts_.clear();
    repeats_.clear();
}

ThreadOperator::Answer ThreadOperator::ask(const CommandBox& box)
{
    // Silenced boxes give the default Answer, with shown and ok false, without posting.
    if (boxesSilenced())
        return {};
    // Shared so that the answer outlives either side, as the posted lambda and the box's callback
    // both hold it.
    const auto reply = std::make_shared<BoxAnswer>();
    // Checked again on the window's thread: the box may have been silenced meanwhile.
    post([this, box, reply] {
        if (boxesSilenced()) {
            reply->given.release();
            return;
        }
        boxes_.openCommandBox(box, [reply](bool ok) {
            reply->answer = {true, ok};
            reply->given.release();
        });
    });
    reply->given.acquire();
    return reply->answer;
}

void ThreadOperator::appendConsole(const QString& line)
{
    // The time is taken here on the command thread, so the line carries when it was made, not when
    // it was shown.
    post([c = &console_, made = QTime::currentTime(), line] { c->appendConsoleAt(made, line); });
}

void ThreadOperator::clearConsole()
{
    post([w = &window_] { w->clearConsole(); });
}

void ThreadOperator::exchangeTimed(qint64 elapsedMs, bool answered)
{
    post([c = &console_, made = QTime::currentTime(), elapsedMs, answered] {
        c->exchangeTimedAt(made, elapsedMs, answered);
    });
}

void ThreadOperator::setStatusText(int panel, const QString& text)
{
    post([w = &window_, panel, text] { w->setStatusText(panel, text); });
}

void ThreadOperator::setProgress(int position)
{
    post([w = &window_, position] { w->setProgress(position); });
}

void ThreadOperator::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    if (unattended_) {
        appendConsole(text);
        return;
    }
    // A text already shown in this command is only counted; endCommand reports the count.
    if (shownTexts_.contains(text)) {
        ++repeats_[text];
        return;
    }
    // Recorded only if a box was actually shown, so a silenced message can still show later.
    if (ask({icon, title, text, false}).shown)
        shownTexts_.append(text);
}

bool ThreadOperator::confirm(Question, MessageIcon icon, const QString& title, const QString& text)
{
    if (unattended_) {
        appendConsole(QStringLiteral("%1 (not asked while unattended: Cancel)").arg(text));
        return false;
    }
    return ask({icon, title, text, true}).ok;
}

void ThreadOperator::setControlEnabled(Control control, bool enabled)
{
    post([w = &window_, control, enabled] { w->setControlEnabled(control, enabled); });
}

void ThreadOperator::setActiveSection(int section)
{
    if (unattended_)
        return;
    post([w = &window_, section] { w->setActiveSection(section); });
}

void ThreadOperator::cellTextChanged(int section, int row, int column, const QString& text)
{
    if (unattended_)
        return;
    post([w = &window_, section, row, column, text] { w->cellTextChanged(section, row, column, text); });
}

void ThreadOperator::valueOriginChanged(int section, int row, ValueOrigin origin)
{
    if (unattended_)
        return;
    post([w = &window_, section, row, origin] { w->valueOriginChanged(section, row, origin); });
}

void ThreadOperator::setViewerText(const QString& text)
{
    post([w = &window_, text] { w->setViewerText(text); });
}

} // namespace korvane
