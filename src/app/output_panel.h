#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korvane {

// pBottom: the CLEAR button and the pages Console (mConsole) and XML Viewer (mViewer).
// Console lines are gathered and appended in batches, one layout pass per batch.
class OutputPanel : public QWidget {
    Q_OBJECT
public:
    explicit OutputPanel(QWidget* parent = nullptr);

    QPushButton* clearButton() const { return clear_; }
    void appendConsole(const QString& line);
    void clearConsole();
    void setViewerText(const QString& text);
    // Appends the lines still waiting for their batch.
    void flushConsole();
    static QString visibleConsoleText(const QString& line);

private:
    static QWidget* makePage(const QString& name, QWidget* content);
    static QPlainTextEdit* makeTextBox(const QString& name, QWidget* parent);

    QPushButton* clear_;
    QTabWidget* pages_;
    QPlainTextEdit* console_;
    QPlainTextEdit* viewer_;
    QStringList pending_;
    QTimer flushTimer_;
};

} // namespace korvane
