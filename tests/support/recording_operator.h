#pragma once

#include "commands/operator.h"

#include <QList>
#include <QMap>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace korvane {

// An Operator that remembers everything it is told and answers confirmations from a queue.
class RecordingOperator : public Operator {
public:
    struct Message {
        MessageIcon icon;
        QString title;
        QString text;
    };
    struct Confirmation {
        Question question;
        MessageIcon icon;
        QString title;
        QString text;
    };
    struct CellChange {
        int section;
        int row;
        int column;
        QString text;
    };

    void appendConsole(const QString& line) override;
    void clearConsole() override;
    void exchangeTimed(qint64 elapsedMs, bool answered) override;
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int position) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control control, bool enabled) override;
    void setActiveSection(int section) override;
    void cellTextChanged(int section, int row, int column, const QString& text) override;
    void valueOriginChanged(int section, int row, ValueOrigin origin) override;
    void setViewerText(const QString& text) override;

    // The next confirmations are answered with these, in order; OK once the queue is empty.
    void queueAnswers(const QList<bool>& answers);
    // The last text of a status panel; empty when it was never set.
    QString status(int panel) const { return statusTexts.value(panel); }
    // The console lines joined with '\n', as one text to search.
    QString consoleText() const { return console.join(QLatin1Char('\n')); }
    // Whether the control's last state is enabled; defaultState when never set.
    bool isEnabled(Control control, bool defaultState = false) const;
    // Forgets everything recorded; queued answers stay.
    void clear();

    QStringList console;
    int consoleClears = 0;
    // For each timed exchange, whether an answer came.
    QList<bool> exchangesAnswered;
    QMap<int, QString> statusTexts;
    QStringList outcomeHistory;
    QList<int> progress;
    QList<Message> messages;
    QList<Confirmation> confirmations;
    QMap<Control, bool> controls;
    QList<int> activeSections;
    QList<CellChange> cellChanges;
    // The last origin reported for each [section][row].
    QMap<QPair<int, int>, ValueOrigin> origins;
    QString viewerText;
    int viewerChanges = 0;

private:
    QQueue<bool> answers_;
};

} // namespace korvane
