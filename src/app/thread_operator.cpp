#include "app/thread_operator.h"

#include <QMetaObject>

namespace korvane {

ThreadOperator::ThreadOperator(QObject* windowContext, Operator& window, const std::atomic<bool>& closing)
    : context_(windowContext), window_(window), closing_(closing)
{
}

template <typename F> void ThreadOperator::post(F&& call)
{
    QMetaObject::invokeMethod(context_, std::forward<F>(call), Qt::QueuedConnection);
}

template <typename F> void ThreadOperator::block(F&& call)
{
    if (closing_)
        return;
    // The window checks closing again: it may have begun to close after the call was posted.
    QMetaObject::invokeMethod(
        context_, [this, &call] { if (!closing_) call(); }, Qt::BlockingQueuedConnection);
}

void ThreadOperator::appendConsole(const QString& line)
{
    post([w = &window_, line] { w->appendConsole(line); });
}

void ThreadOperator::clearConsole()
{
    post([w = &window_] { w->clearConsole(); });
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
    block([&] { window_.showMessage(icon, title, text); });
}

bool ThreadOperator::confirm(Question question, MessageIcon icon, const QString& title, const QString& text)
{
    bool answer = false;
    block([&] { answer = window_.confirm(question, icon, title, text); });
    return answer;
}

void ThreadOperator::setControlEnabled(Control control, bool enabled)
{
    post([w = &window_, control, enabled] { w->setControlEnabled(control, enabled); });
}

void ThreadOperator::setActiveSection(int section)
{
    post([w = &window_, section] { w->setActiveSection(section); });
}

void ThreadOperator::cellTextChanged(int section, int row, int column, const QString& text)
{
    post([w = &window_, section, row, column, text] { w->cellTextChanged(section, row, column, text); });
}

void ThreadOperator::valueOriginChanged(int section, int row, ValueOrigin origin)
{
    post([w = &window_, section, row, origin] { w->valueOriginChanged(section, row, origin); });
}

void ThreadOperator::setViewerText(const QString& text)
{
    post([w = &window_, text] { w->setViewerText(text); });
}

} // namespace korvane
