// What the operator window tells when things go wrong, against the simulated reader: the
// summary of a command's failures, a lost port, repeated messages, Cancel and closing while a
// box is up, closing during a write (asked, or on a signal), and the mark of a value that could
// not be read.
#include "reader_window_test.h"
#include "safety/audit_trail.h"

#include <QBrush>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::gui;

namespace {

const QString kNoTagMessage = QStringLiteral("Communication error: TAG not present!");
const QString kUnknownValueTip = QStringLiteral("Could not be read from the tag: this value is unknown");

// The requests before the first one of a command that follows connect and identification:
// the baud-rate query, then the bracket frames around the presence request.
constexpr int kRequestsToIdentify = 4;

} // namespace

class TestWindowFailures : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void failedReadIsSummarisedAndMarked();
    void repeatedMessageShowsOneBox();
    void lostPortShowsDisconnected_data();
    void lostPortShowsDisconnected();
    void cancelAnswersTheOpenBox();
    void closingDuringWriteAsks();
    void closingDuringReadDoesNotAsk();
    void signalDuringWriteClosesWithoutAsking();

private:
    void startReader(const QStringList& args);
    QString consoleText() const { return child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText(); }
    QVariant cellData(int section, int row, int column, int role) const
    {
        return window_->grid(section)->model()->index(row - 1, column).data(role);
    }
};

void TestWindowFailures::initTestCase()
{
    setUpSettings();
}

void TestWindowFailures::cleanup()
{
    closeAll();
}

void TestWindowFailures::startReader(const QStringList& args)
{
    QVERIFY2(reader_.startWithTag(demoTag(), args), qPrintable(reader_.errorText()));
}

void TestWindowFailures::failedReadIsSummarisedAndMarked()
{
    // The tag leaves once identified: Read Parameter on N gets the reader's "no tag" answer.
    startReader({QStringLiteral("--fault"), QStringLiteral("tag-leaves:%1").arg(kRequestsToIdentify)});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    window_->grid(snMainData)->setCurrentCell(1, 1);
    BoxCollector boxes;
    click("jvsbReadParameter");
    waitIdle();
    QTRY_COMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].text, kNoTagMessage);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen[1].title, QStringLiteral("KORVANE RFID"));
    QCOMPARE(boxes.seen[1].text, QStringLiteral("1 value could not be read: N"));
    QCOMPARE(boxes.seen[1].icon, QMessageBox::Warning);
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("1 value could not be read: N"));

    // The row whose read failed is marked; the others are not.
    QCOMPARE(origin(snMainData, 1), ValueOrigin::ReadFailed);
    QVERIFY(cellData(snMainData, 1, 1, Qt::BackgroundRole).canConvert<QBrush>());
    QCOMPARE(toolTipLines(cellData(snMainData, 1, 1, Qt::ToolTipRole)), QStringList{kUnknownValueTip});
    QVERIFY(!cellData(snMainData, 2, 1, Qt::BackgroundRole).isValid());

    // An edit gives the row a value the operator knows: the mark goes.
    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 1, 1);
    QVERIFY(grid->editorOpen());
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("Shaft"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Edited);
    QVERIFY(!cellData(snMainData, 1, 1, Qt::BackgroundRole).isValid());
    QCOMPARE(toolTipLines(cellData(snMainData, 1, 1, Qt::ToolTipRole)).value(0), QStringLiteral("Shaft"));
}

void TestWindowFailures::repeatedMessageShowsOneBox()
{
    // The tag leaves after entry D38 of a part-list read (its open bracket and the tag's presence
    // come first, and the link's proof markers after D10 and D26): D39 and D40 fail six times each.
    const int partListRead = kRequestsToIdentify + 2 + 38 + 2;
    startReader({QStringLiteral("--fault"), QStringLiteral("tag-leaves:%1").arg(partListRead)});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    BoxCollector boxes;
    click("jvsbReadSection");
    waitIdle();
    // The summary comes last: every box the command could show has come before it.
    QTRY_COMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.texts(), (QStringList{kNoTagMessage, QStringLiteral("2 values could not be read: D39, D40")}));
    QTRY_VERIFY(consoleText().contains(QStringLiteral("the same error 11 more times: ") + kNoTagMessage));
    QCOMPARE(consoleText().count(QStringLiteral("the same error")), 1);
    QCOMPARE(origin(snPartList, 38), ValueOrigin::Read);
    QCOMPARE(origin(snPartList, 39), ValueOrigin::ReadFailed);
    QCOMPARE(origin(snPartList, 40), ValueOrigin::ReadFailed);
    QCOMPARE(toolTipLines(cellData(snPartList, 40, 3, Qt::ToolTipRole)), QStringList{kUnknownValueTip});

    // The next command shows its boxes again.
    boxes.seen.clear();
    click("jvsbReadParameter");
    waitIdle();
    QTRY_COMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].text, kNoTagMessage);
}

enum class PortLoss { BetweenCommands, DuringCommand, ReopenMissingPort, ConnectMissingPort };
Q_DECLARE_METATYPE(PortLoss)

void TestWindowFailures::lostPortShowsDisconnected_data()
{
    QTest::addColumn<PortLoss>("loss");
    QTest::newRow("reader gone between commands") << PortLoss::BetweenCommands;
    QTest::newRow("reader gone during a read") << PortLoss::DuringCommand;
    QTest::newRow("port changed to a missing port while connected") << PortLoss::ReopenMissingPort;
    QTest::newRow("CONNECT on a missing port") << PortLoss::ConnectMissingPort;
}

void TestWindowFailures::lostPortShowsDisconnected()
{
    QFETCH(PortLoss, loss);
    const QString missing = config_.filePath(QStringLiteral("no-such-port"));
    if (loss == PortLoss::DuringCommand)
        startReader({QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")});
    else
        startReader({});
    openWindow(loss == PortLoss::ConnectMissingPort ? QStringList{missing} : QStringList{reader_.portPath(), missing});
    if (loss != PortLoss::ConnectMissingPort)
        connectAndIdentify();

    BoxCollector boxes;
    switch (loss) {
    case PortLoss::BetweenCommands:
        reader_.stop();
        click("jvsbReadSection");
        break;
    case PortLoss::DuringCommand:
        click("jvsbReadSection");
        QVERIFY(window_->commandRunning());
        reader_.stop();
        break;
    case PortLoss::ReopenMissingPort:
        child<QComboBox>(window_.get(), "cbComPort")->setCurrentText(missing);
        break;
    case PortLoss::ConnectMissingPort:
        click("btnDisConnect");
        break;
    }
    waitIdle();
    // The port's box was answered before the command could end; a failed port ends the
    // command, so no summary of values follows.
    QVERIFY(!shownWindow<QMessageBox>());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);

    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("DISCONNECTED"));
    auto* connectButton = child<QPushButton>(window_.get(), "btnDisConnect");
    QCOMPARE(withoutMnemonic(connectButton->text()), QStringLiteral("CONNECT"));
    QVERIFY(connectButton->isEnabled());
    for (const char* name : {"btnReadUID", "btnEnableExpert", "pGridButtons", "jvsbReadSection", "jvsbReadParameter"})
        QVERIFY2(!child(window_.get(), name)->isEnabled(), name);
}

void TestWindowFailures::cancelAnswersTheOpenBox()
{
    startReader({});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    // CL (row 6 of MAIN DATA) typed to 0: Write Section waits at the confirmation of its reset.
    // Cancel the command with a real click on the window, which the box must not block.
    typeIntoCell(snMainData, 6, 1, QStringLiteral("0"));
    SeenBox confirmation;
    bool modal = true;
    whenShown<QMessageBox>([this, &confirmation, &modal](QMessageBox* box) {
        confirmation = describeBox(box);
        modal = QApplication::activeModalWidget() != nullptr;
        auto* cancel = child<QPushButton>(window_.get(), "btnCancelCommand");
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(window_.get(), cancel->rect().center()));
    });
    click("jvsbWriteSection");
    waitIdle();
    QCOMPARE(confirmation.title, QStringLiteral("COUNTER reset confirmation"));
    QVERIFY2(!modal, "a command's box leaves the window usable");
    QVERIFY(!shownWindow<QMessageBox>());
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CANCELLED"));
    const auto tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    QCOMPARE(tag->counter(TagMemory::counterCL), demoTag().counter(TagMemory::counterCL));
}

void TestWindowFailures::closingDuringWriteAsks()
{
    startReader({QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    click("jvsbWriteSection");
    QVERIFY(window_->commandRunning());

    // Cancel keeps the window open and the write running.
    SeenBox question;
    answerBox(QMessageBox::Cancel, &question);
    window_->close();
    QCOMPARE(question.title, QStringLiteral("KORVANE RFID"));
    QCOMPARE(question.text, QStringLiteral("A write is running: closing now may leave the tag incomplete. Close anyway?"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    QVERIFY(window_->isVisible());
    QVERIFY(window_->commandRunning());

    // OK stops the write and closes; the port is free again for a new window.
    answerBox(QMessageBox::Ok);
    window_->close();
    QVERIFY(!window_->isVisible());
    window_.reset();
    openWindow({reader_.portPath()});
    connectAndIdentify();
}

void TestWindowFailures::closingDuringReadDoesNotAsk()
{
    startReader({QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    click("jvsbReadSection");
    QVERIFY(window_->commandRunning());
    BoxCollector boxes;
    window_->close();
    QVERIFY(!window_->isVisible());
    QVERIFY(boxes.seen.isEmpty());
}

// A signal during a write ends it as Stop would and closes the window without a question; every
// value the write meant to send has its outcome in the audit trail, none is left open.
void TestWindowFailures::signalDuringWriteClosesWithoutAsking()
{
    startReader({QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")});
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    const AuditHistory before = readAuditHistory(kDemoUid);
    // The part list as read is written back whole: 40 values, slowly.
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    click("jvsbReadSection");
    waitIdle();
    click("jvsbWriteSection");
    QVERIFY(window_->commandRunning());
    // The write has begun to send: its first intent is on disk.
    QTRY_VERIFY(readAuditHistory(kDemoUid).journal.size() > before.journal.size());
    QVERIFY(window_->commandRunning());
    BoxCollector boxes;
    window_->closeOnSignal();
    QTRY_VERIFY(!window_->isVisible());
    QVERIFY(boxes.seen.isEmpty());
    const AuditHistory history = readAuditHistory(kDemoUid);
    QVERIFY(history.records.size() > before.records.size());
    for (const AuditRecord& record : history.records)
        QVERIFY2(record.outcome != kAuditInterrupted && record.outcome != kAuditIntended,
                 qPrintable(record.parameter + QStringLiteral(": ") + record.outcome));
}

QTEST_MAIN(TestWindowFailures)
#include "test_window_failures.moc"
