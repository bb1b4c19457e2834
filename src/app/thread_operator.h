#pragma once

#include "reader/operator.h"

#include <QObject>
#include <atomic>

namespace korvane {

// The operator as seen from the command thread: every call runs on the window's thread.
// Console, status, progress, cells and tabs are queued; boxes and confirmations block the
// command until the operator answers. Once the window is closing, boxes are no longer shown:
// a message is dropped and a confirmation answered with Cancel, so the command ends.
class ThreadOperator : public Operator {
public:
    ThreadOperator(QObject* windowContext, Operator& window, const std::atomic<bool>& closing);

    void appendConsole(const QString& line) override;
    void clearConsole() override;
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int position) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control control, bool enabled) override;
    void setActiveSection(int section) override;
    void cellTextChanged(int section, int row, int column, const QString& text) override;
    void valueOriginChanged(int section, int row, ValueOrigin origin) override;
    void setViewerText(const QString& text) override;

private:
    template <typename F> void post(F&& call);
    template <typename F> void block(F&& call);

    QObject* context_;
    Operator& window_;
    const std::atomic<bool>& closing_;
};

} // namespace korvane
