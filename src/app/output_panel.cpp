#include "app/output_panel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kFlushDelayMs = 40;
// Old lines beyond this many are dropped, so that a long session keeps its memory bounded.
constexpr int kConsoleLineLimit = 200000;
} // namespace

OutputPanel::OutputPanel(QWidget* parent)
    : QWidget(parent), clear_(new QPushButton(QStringLiteral("CLEAR"), this)), pages_(new QTabWidget(this)),
      console_(makeTextBox(QStringLiteral("mConsole"), pages_)), viewer_(makeTextBox(QStringLiteral("mViewer"), pages_))
{
    setObjectName(QStringLiteral("pBottom"));
    clear_->setObjectName(QStringLiteral("btnPulisci"));
    clear_->setFixedSize(84, 142);
    pages_->setObjectName(QStringLiteral("pgOutputs"));
    console_->setMaximumBlockCount(kConsoleLineLimit);
    pages_->addTab(makePage(QStringLiteral("tsConsole"), console_), QStringLiteral("Console"));
    pages_->addTab(makePage(QStringLiteral("tsXMLViewer"), viewer_), QStringLiteral("XML Viewer"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(clear_, 0, Qt::AlignTop);
    layout->addWidget(pages_, 1);
    setMinimumHeight(151);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushDelayMs);
    connect(&flushTimer_, &QTimer::timeout, this, &OutputPanel::flushConsole);
}

QWidget* OutputPanel::makePage(const QString& name, QWidget* content)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

QPlainTextEdit* OutputPanel::makeTextBox(const QString& name, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return box;
}

// CR LF breaks the line; every other control character of a traced frame (SOH, STX, ETX, a
// lone CR, ...) shows as its control picture instead of disturbing the layout.
QString OutputPanel::visibleConsoleText(const QString& line)
{
    QString text = line;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return text;
}

void OutputPanel::appendConsole(const QString& line)
{
    pending_.append(visibleConsoleText(line));
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void OutputPanel::flushConsole()
{
    flushTimer_.stop();
    if (pending_.isEmpty())
        return;
    console_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
}

void OutputPanel::clearConsole()
{
    pending_.clear();
    flushTimer_.stop();
    console_->clear();
}

void OutputPanel::setViewerText(const QString& text)
{
    viewer_->setPlainText(text);
}

} // namespace korvane
