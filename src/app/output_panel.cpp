/*
 * Formats console lines and shows them in batches, and also holds the XML Viewer page, whose text
 * setViewerText replaces whole. appendConsole turns control characters into visible tokens and,
 * while the check box is on, puts the time of day before each non-empty line. It then queues the
 * text in pending_ and starts a 40 ms single-shot timer. When the timer fires, flushConsole
 * appends the whole queue with one appendPlainText call. Anything that reads the console
 * (consoleText) or empties it (clearConsole) deals with the queue first, so queued lines are
 * neither missed nor shown late.
 */
#include "app/output_panel.h"

#include "tagdata/text_escape.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Lines that arrive while the timer runs do not restart it, so a line waits at most this long
// after the first queued line, even during a steady stream.
constexpr int kFlushDelayMs = 40;
// Old lines beyond this many are dropped, so that a long session keeps its memory bounded.
constexpr int kConsoleLineLimit = 200000;

// CR LF breaks the line; every other control character shows as its name ("<SOH>"), which
// any font can show.
QString visibleConsoleText(const QString& line)
{
    // Only the CR LF pair splits the text; whatever each part keeps is passed to
    // controlCharTokens.
    QStringList parts = line.split(QLatin1String("\r\n"));
    for (QString& part : parts)
        part = controlCharTokens(part);
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// times_ and saveConsole_ start as null and are made by makeConsoleTools in the body, before any
// line can be appended. console_ and viewer_ are given pages_ as parent, which works because
// pages_ is declared, and so built, before them.
OutputPanel::OutputPanel(QWidget* parent)
    : QWidget(parent), clear_(new QPushButton(QStringLiteral("CLEAR"), this)), saveConsole_(nullptr),
      times_(nullptr), pages_(new QTabWidget(this)),
      console_(makeTextBox(QStringLiteral("mConsole"), pages_)), viewer_(makeTextBox(QStringLiteral("mViewer"), pages_))
{
    setObjectName(QStringLiteral("pBottom"));
    clear_->setObjectName(QStringLiteral("btnPulisci"));
    // A tall button beside the pages, as wide as its caption needs.
    clear_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    pages_->setObjectName(QStringLiteral("pgOutputs"));
    console_->setMaximumBlockCount(kConsoleLineLimit);
    pages_->addTab(makePage(QStringLiteral("tsConsole"), console_), QStringLiteral("Console"));
    pages_->addTab(makePage(QStringLiteral("tsXMLViewer"), viewer_), QStringLiteral("XML Viewer"));
    pages_->setCornerWidget(makeConsoleTools(), Qt::TopRightCorner);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(clear_);
    layout->addWidget(pages_, 1);
    // Room for a few lines of the console in its own font.
    setMinimumHeight(QFontMetrics(console_->font()).lineSpacing() * 6 + pages_->tabBar()->sizeHint().height() + 16);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushDelayMs);
    connect(&flushTimer_, &QTimer::timeout, this, &OutputPanel::flushConsole);
}

QWidget* OutputPanel::makeConsoleTools()
{
    auto* tools = new QWidget(this);
    times_ = new QCheckBox(QStringLiteral("time stamps and latency"), tools);
    times_->setObjectName(QStringLiteral("chkConsoleTimes"));
    times_->setToolTip(QStringLiteral("Console lines start with the time of day; each exchange with the reader adds how "
                                      "long its answer took"));
    saveConsole_ = new QPushButton(QStringLiteral("Save console..."), tools);
    saveConsole_->setObjectName(QStringLiteral("btnSaveConsole"));
    auto* layout = new QHBoxLayout(tools);
    layout->setContentsMargins(0, 0, 2, 2);
    layout->addWidget(times_);
    layout->addWidget(saveConsole_);
    return tools;
}

QWidget* OutputPanel::makePage(const QString& name, QWidget* content)
{
    // The page starts without a parent; addTab makes the tab widget its parent.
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

void OutputPanel::appendConsole(const QTime& made, const QString& line)
{
    QString text = visibleConsoleText(line);
    // The check box is read when the line arrives, so switching it changes only later lines. Empty
    // lines stay unstamped; a stamp looks like "14:03:07.250 ".
    if (times_->isChecked()) {
        const QString stamp = made.toString(QStringLiteral("hh:mm:ss.zzz "));
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& shown : lines)
            if (!shown.isEmpty())
                shown.prepend(stamp);
        text = lines.join(QLatin1Char('\n'));
    }
    pending_.append(text);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void OutputPanel::appendLatency(const QTime& made, qint64 elapsedMs, bool answered)
{
    // With time stamps off, the latency is dropped, not queued.
    if (!times_->isChecked())
        return;
    appendConsole(made, answered ? QStringLiteral("latency: %1 ms").arg(elapsedMs)
                           : QStringLiteral("latency: no answer within %1 ms").arg(elapsedMs));
}

void OutputPanel::flushConsole()
{
    // Stopping the timer matters when this is called directly, so that it does not fire later on
    // an empty queue.
    flushTimer_.stop();
    if (pending_.isEmpty())
        return;
    // The whole batch goes in with one call, so the box lays out once per batch rather than once
    // per line.
    console_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
}

QString OutputPanel::consoleText()
{
    flushConsole();
    return console_->toPlainText();
}

void OutputPanel::clearConsole()
{
    // The queue is emptied first, so lines queued before the clear do not appear afterwards.
    pending_.clear();
    flushTimer_.stop();
    console_->clear();
}

void OutputPanel::setViewerText(const QString& text)
{
    viewer_->setPlainText(text);
}

} // namespace korvane
