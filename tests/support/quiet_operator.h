#pragma once

#include "commands/operator.h"

namespace korvane {

// An operator that shows nothing and answers every confirmation with OK: for tests, benchmarks
// and fuzzing, where only a command's typed result matters.
class QuietOperator : public Operator {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void setStatusText(int, const QString&) override {}
    void setProgress(int) override {}
    void showMessage(MessageIcon, const QString&, const QString&) override {}
    bool confirm(Question, MessageIcon, const QString&, const QString&) override { return true; }
    void setControlEnabled(Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void valueOriginChanged(int, int, ValueOrigin) override {}
    void setViewerText(const QString&) override {}
};

} // namespace korvane
