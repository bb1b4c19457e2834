/*
 * Carries out the operator's calls on the window's widgets: console and latency lines to the
 * output panel, status texts to panel labels, progress to the bar, cell texts and value origins to
 * the section models, boxes to message boxes, logging what was shown and answered to the session
 * log. Two kinds of box exist. Modal ones for the window's own use block in exec and return the
 * answer; non-modal command boxes report through a callback and stay in commandBoxes_ until
 * answered, so answerCommandBoxes can close any still open with Cancel.
 */
#include "app/window_operator.h"

#include "app/dashboard_model.h"
#include "app/output_panel.h"
#include "log/session_log.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>

namespace korvane {

namespace {

// Error maps to Critical; a value none of the cases names gets no icon.
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

WindowOperator::WindowOperator(const OperatorWidgets& widgets, ControlChanged controlChanged, QObject* parent)
    : QObject(parent), widgets_(widgets), controlChanged_(std::move(controlChanged))
{
}

void WindowOperator::appendConsole(const QString& line)
{
    logSession(line);
    // Stamped with the moment it is shown; appendConsoleAt below takes the time from its caller
    // instead.
    widgets_.output->appendConsole(QTime::currentTime(), line);
}

void WindowOperator::appendConsoleAt(const QTime& made, const QString& line)
{
    logSession(line);
    widgets_.output->appendConsole(made, line);
}

void WindowOperator::clearConsole()
{
    widgets_.output->clearConsole();
}

void WindowOperator::exchangeTimed(qint64 elapsedMs, bool answered)
{
    widgets_.output->appendLatency(QTime::currentTime(), elapsedMs, answered);
}

void WindowOperator::exchangeTimedAt(const QTime& made, qint64 elapsedMs, bool answered)
{
    widgets_.output->appendLatency(made, elapsedMs, answered);
}

void WindowOperator::setStatusText(int panel, const QString& text)
{
    // A panel index outside the panel list is ignored.
    if (panel < 0 || panel >= int(widgets_.panels.size()))
        return;
    QLabel* label = widgets_.panels[std::size_t(panel)];
    // Entry texts carry U+0000 fillers: the panel shows what precedes the first.
    const QString shown = text.left(text.indexOf(QChar(0)));
    // Logged only when the shown text changes and is not empty, so repeats and clearings leave no
    // log line.
    if (label->text() != shown && !shown.isEmpty())
        logSession(QStringLiteral("status: %1").arg(shown));
    label->setText(shown);
    // The outcome panel also carries its text as a tooltip.
    if (panel == spOutcome)
        label->setToolTip(shown);
}

void WindowOperator::setProgress(int position)
{
    // Positions below 0 or above 100 are pinned to the ends: 130 shows as 100.
    widgets_.progress->setValue(std::clamp(position, 0, 100));
}

// The window's own boxes (import, clearing, expert mode) are modal: nothing runs meanwhile.
void WindowOperator::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    logSession(QStringLiteral("box: %1").arg(text));
    // An empty title falls back to kProgramTitle; exec blocks until OK.
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok, widgets_.window);
    box.exec();
}

bool WindowOperator::confirm(Question, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    widgets_.window);
    // Cancel is the default, so Enter without a choice answers Cancel; only OK returns true, and
    // the log line records the answer after the box closes.
    box.setDefaultButton(QMessageBox::Cancel);
    const bool ok = box.exec() == QMessageBox::Ok;
    logSession(QStringLiteral("question: %1 -> %2").arg(text, ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
    return ok;
}

QMessageBox* WindowOperator::makeBox(MessageIcon icon, const QString& title, const QString& text, bool question)
{
    logSession(QStringLiteral("%1: %2").arg(question ? QStringLiteral("question") : QStringLiteral("box"), text));
    // On the heap and non-modal, so the window stays usable; deleteLater frees it once it
    // finishes, so the returned pointer is good only until then.
    auto* box = new QMessageBox(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text,
                                question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, widgets_.window);
    if (question)
        box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::NonModal);
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    return box;
}

// A command's box leaves the window usable: Cancel and closing answer it.
void WindowOperator::openCommandBox(const CommandBox& box, std::function<void(bool ok)> answered)
{
    QMessageBox* shown = makeBox(box.icon, box.title, box.text, box.question);
    commandBoxes_.append(shown);
    // Connected after makeBox's deleteLater, but deletion is deferred, so shown is still valid
    // here. Any ending other than OK answers false.
    connect(shown, &QDialog::finished, this, [this, shown, answered = std::move(answered)](int result) {
        commandBoxes_.removeAll(shown);
        logSession(QStringLiteral("answer: %1").arg(result == QMessageBox::Ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
        answered(result == QMessageBox::Ok);
    });
    shown->show();
}

void WindowOperator::showModeless(MessageIcon icon, const QString& text)
{
    makeBox(icon, kProgramTitle, text, false)->show();
}

void WindowOperator::answerCommandBoxes()
{
    // Iterates a copy, since done() emits finished, whose handler removes the box from
    // commandBoxes_ during the loop; a QPointer that is null marks a box already deleted and is
    // skipped.
    const QList<QPointer<QMessageBox>> boxes = commandBoxes_;
    for (const QPointer<QMessageBox>& box : boxes)
        if (box)
            box->done(QMessageBox::Cancel);
}

void WindowOperator::setControlEnabled(Control control, bool enabled)
{
    controlChanged_(control, enabled);
}

void WindowOperator::setActiveSection(int section)
{
    // The section number is the grid host's page index.
    widgets_.gridHost->setCurrentIndex(section);
}

void WindowOperator::cellTextChanged(int section, int row, int column, const QString& text)
{
    // Sections outside 0..kSectionCount-1 are ignored; row and column go to the model as given.
    if (section >= 0 && section < kSectionCount)
        widgets_.models[std::size_t(section)]->setCellText(row, column, text);
}

void WindowOperator::valueOriginChanged(int section, int row, ValueOrigin origin)
{
    if (section >= 0 && section < kSectionCount)
        widgets_.models[std::size_t(section)]->setOrigin(row, origin);
}

void WindowOperator::setViewerText(const QString& text)
{
    widgets_.output->setViewerText(text);
}

} // namespace korvane
