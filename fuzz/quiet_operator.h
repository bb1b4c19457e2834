/*
 * Every Operator callback here has an empty body, so console text, status, progress, messages,
 * control states, sections, cell edits and viewer text are all discarded, while confirm returns
 * true so that each question put to the user goes ahead.
 */
#pragma once

#include "reader/operator.h"

// An operator that shows nothing and answers every confirmation with OK.
class QuietOperator : public korvane::Operator {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void setStatusText(int, const QString&) override {}
    void setProgress(int) override {}
    void showMessage(korvane::MessageIcon, const QString&, const QString&) override {}
    bool confirm(korvane::MessageIcon, const QString&, const QString&) override { return true; }
    void setControlEnabled(korvane::Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void setViewerText(const QString&) override {}
};
