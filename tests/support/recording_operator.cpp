/*
 * Records each Operator call in public fields that tests inspect afterwards, and shows nothing.
 * confirm takes its answer from a queue filled by queueAnswers. clear resets the records and
 * counters but leaves that queue.
 */
#include "support/recording_operator.h"

namespace korvane {

void RecordingOperator::appendConsole(const QString& line)
{
    console.append(line);
}

void RecordingOperator::clearConsole()
{
    console.clear();
    // Counts clears, since the console list alone cannot show a clear followed by new lines.
    ++consoleClears;
}

void RecordingOperator::exchangeTimed(qint64, bool answered)
{
    exchangesAnswered.append(answered);
}

void RecordingOperator::setStatusText(int panel, const QString& text)
{
    statusTexts[panel] = text;
    // Besides the latest text for each panel, every outcome-panel text is kept in order, so a test
    // can see outcomes that were later overwritten.
    if (panel == spOutcome)
        outcomeHistory.append(text);
}

void RecordingOperator::setProgress(int position)
{
    progress.append(position);
}

void RecordingOperator::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    messages.append({icon, title, text});
}

bool RecordingOperator::confirm(Question question, MessageIcon icon, const QString& title, const QString& text)
{
    confirmations.append({question, icon, title, text});
    // Each queued answer is used once, in order; with none left, the confirmation is accepted.
    return answers_.isEmpty() ? true : answers_.dequeue();
}

void RecordingOperator::valueOriginChanged(int section, int row, ValueOrigin origin)
{
    // Keyed by section and row, so a later origin replaces the earlier one.
    origins[{section, row}] = origin;
}

void RecordingOperator::setControlEnabled(Control control, bool enabled)
{
    controls[control] = enabled;
}

void RecordingOperator::setActiveSection(int section)
{
    activeSections.append(section);
}

void RecordingOperator::cellTextChanged(int section, int row, int column, const QString& text)
{
    cellChanges.append({section, row, column, text});
}

void RecordingOperator::setViewerText(const QString& text)
{
    viewerText = text;
    // Counts every call, even one that sets the same text again.
    ++viewerChanges;
}

void RecordingOperator::queueAnswers(const QList<bool>& answers)
{
    for (bool answer : answers)
        answers_.enqueue(answer);
}

bool RecordingOperator::isEnabled(Control control, bool defaultState) const
{
    return controls.value(control, defaultState);
}

void RecordingOperator::clear()
{
    console.clear();
    consoleClears = 0;
    exchangesAnswered.clear();
    statusTexts.clear();
    outcomeHistory.clear();
    progress.clear();
    messages.clear();
    confirmations.clear();
    controls.clear();
    activeSections.clear();
    cellChanges.clear();
    origins.clear();
    viewerText.clear();
    viewerChanges = 0;
}

} // namespace korvane
