#pragma once

#include "commands/operator.h"

#include <functional>

namespace korvane {

// An operator that shows nothing and answers each question as `answer` says (OK to all unless
// given): for work no one watches, such as a station's import of a template checked whole, and
// for benchmarks and fuzzing, where only a command's typed result matters.
class SilentOperator : public Operator {
public:
    explicit SilentOperator(std::function<bool(Question)> answer = [](Question) { return true; })
        : answer_(std::move(answer))
    {
    }

    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void setStatusText(int, const QString&) override {}
    void setProgress(int) override {}
    void showMessage(MessageIcon, const QString&, const QString&) override {}
    bool confirm(Question question, MessageIcon, const QString&, const QString&) override { return answer_(question); }
    void setControlEnabled(Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void valueOriginChanged(int, int, ValueOrigin) override {}
    void setViewerText(const QString&) override {}

private:
    std::function<bool(Question)> answer_;
};

} // namespace korvane
