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
    // --any-tag: a write goes to a tag other than the one its values came from.
    void setOtherTagAllowed(bool allowed) { otherTagAllowed_ = allowed; }
    // Boxes go to the trace only (the station names each tag's failures on its own line).
    void setBoxesTraced(bool traced) { boxesTraced_ = traced; }
    // True once a line could not be written to the trace file (a full disk, for one); the
    // failure was said on stderr and the trace ends there.
    bool traceFailed() const { return traceFailed_; }

    void appendConsole(const QString& line) override;
    void clearConsole() override {}
    // The command's steps and progress: the progress line on a terminal.
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int percent) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void valueOriginChanged(int, int, ValueOrigin) override {}
    void setViewerText(const QString&) override {}

private:
    void writeTrace(const QByteArray& bytes);

    std::unique_ptr<QFile> trace_;
    bool traceFailed_ = false;
    bool counterResetAllowed_ = false;
    bool importConfirmed_ = false;
    bool otherTagAllowed_ = false;
    bool boxesTraced_ = false;
    int progress_ = 0;
};

// Opening the trace file truncates it: it may not be the file that option (--input,
// --output) of the same command names. Compares canonical paths; throws CliFailure (exit 2).
void refuseTraceOnto(const QString& tracePath, const QString& path, const QString& option);

} // namespace korvane::cli
