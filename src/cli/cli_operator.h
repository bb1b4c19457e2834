#pragma once

#include "cli/exit_codes.h"
#include "reader/operator.h"

#include <QFile>
#include <QString>
#include <memory>

namespace korvane::cli {

// The batch tool's operator: console lines go to the trace file (when one was given), boxes
// become stderr lines, counter resets are confirmed only when the caller allowed them. What a
// command achieved comes from its CommandResult, never from these texts.
class CliOperator : public Operator {
public:
    // Throws CliFailure when the trace file cannot be opened.
    explicit CliOperator(const QString& tracePath);

    void setCounterResetAllowed(bool allowed) { counterResetAllowed_ = allowed; }
    // The batch tool asked for the import itself: its confirmation is answered with OK.
    void setImportConfirmed(bool confirmed) { importConfirmed_ = confirmed; }

    void appendConsole(const QString& line) override;
    void clearConsole() override {}
    void setStatusText(int, const QString&) override {}
    void setProgress(int) override {}
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void valueOriginChanged(int, int, ValueOrigin) override {}
    void setViewerText(const QString&) override {}

private:
    std::unique_ptr<QFile> trace_;
    bool counterResetAllowed_ = false;
    bool importConfirmed_ = false;
};

// One line on stderr: the tool's name, then the text with its CR LF turned into blanks.
void printError(const QString& text);

} // namespace korvane::cli
