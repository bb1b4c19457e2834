#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QTime;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korvane {

// pBottom: the CLEAR button and the pages Console (mConsole) and XML Viewer (mViewer), with
// "Save console..." and the choice of time stamps and latencies beside the pages' tabs.
// Console lines are gathered and appended in batches, one layout pass per batch.
class OutputPanel : public QWidget {
    Q_OBJECT
public:
    explicit OutputPanel(QWidget* parent = nullptr);

    QPushButton* clearButton() const { return clear_; }
    QPushButton* saveConsoleButton() const { return saveConsole_; }
    // A line made at the time given, which the line shows when time stamps are on.
    void appendConsole(const QTime& made, const QString& line);
    // With time stamps on: one line with the time the reader took to answer.
    void appendLatency(const QTime& made, qint64 elapsedMs, bool answered);
    void clearConsole();
    void setViewerText(const QString& text);
    // Appends the lines still waiting for their batch.
    void flushConsole();
    // Everything the console shows, as plain text.
    QString consoleText();

private:
    static QWidget* makePage(const QString& name, QWidget* content);
    static QPlainTextEdit* makeTextBox(const QString& name, QWidget* parent);

    QWidget* makeConsoleTools();

    QPushButton* clear_;
    QPushButton* saveConsole_;
    QCheckBox* times_;
    QTabWidget* pages_;
    QPlainTextEdit* console_;
    QPlainTextEdit* viewer_;
    QStringList pending_;
    QTimer flushTimer_;
};

} // namespace korvane
