// The operator window against the simulated reader on a pseudo-terminal: connecting, tag
// identification, reading, writing, the command thread and closing during a command.
#include "reader_window_test.h"

#include "access/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::gui;

// Each slot runs against reader_, which init starts with the demo tag before every test. A test
// opens its own window with openWindow, and cleanup runs closeAll, so no test starts with another
// test's window.
class TestWindowReader : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectIdentifyAndReadMainData();
    void readAllInBlocksWhenTheBoxIsChecked();
    void writePartListSection();
    void disconnectKeepsExpertMode();
    void portChangeWhileConnectedReopens();
    void cancelEndsLongRead();
    void closingDuringCommandEndsIt();
};

void TestWindowReader::initTestCase()
{
    setUpSettings();
}

void TestWindowReader::init()
{
    // The reader is started again before each test because cancelEndsLongRead and
    // closingDuringCommandEndsIt stop it and restart it with other options. A failed start fails
    // the test with the reader's own error text.
    QVERIFY2(reader_.startWithTag(demoTag()), qPrintable(reader_.errorText()));
}

void TestWindowReader::cleanup()
{
    closeAll();
    // Every test starts with reads per parameter, the default.
    setReadModeSetting(ReadMode::PerParameter);
}

void TestWindowReader::connectIdentifyAndReadMainData()
{
    openWindow({reader_.portPath()});
    auto* ports = child<QComboBox>(window_.get(), "cbComPort");
    QCOMPARE(ports->currentText(), reader_.portPath());
    auto* connectButton = child<QPushButton>(window_.get(), "btnDisConnect");
    QVERIFY(connectButton->isEnabled());

    // The button is disabled right after the click and before waitIdle, so the command has started
    // but not yet finished; waitIdle then waits for it to end.
    click("btnDisConnect");
    QVERIFY2(!connectButton->isEnabled(), "CONNECT waits for its command");
    waitIdle();
    QCOMPARE(withoutMnemonic(connectButton->text()), QStringLiteral("DISCONNECT"));
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    QVERIFY(child(window_.get(), "btnReadUID")->isEnabled());
    QVERIFY(!child(window_.get(), "jvsbReadSection")->isEnabled());
    // QTRY_VERIFY retries until the console shows BAUDRATE, the trace of the baud-rate query on a
    // fresh connect; portChangeWhileConnectedReopens checks that a reopen adds no such line.
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(QStringLiteral("BAUDRATE")));

    SeenBox identified;
    // The handler is armed before the click so it is in place when the identification box appears;
    // the box's icon and text are kept in identified.
    answerBox(QMessageBox::Ok, &identified);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(identified.icon, QMessageBox::Information);
    QCOMPARE(identified.text, QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID %1").arg(kDemoUid));
    QCOMPARE(panelText(window_.get(), 2), QStringLiteral("TAG UID: %1").arg(kDemoUid));
    for (const char* name : {"jvsbReadParameter", "jvsbReadSection", "jvsbReadAllSections", "btnEnableExpert"})
        QVERIFY2(child(window_.get(), name)->isEnabled(), name);

    // While the command runs the reader buttons and everything that changes the dashboard
    // wait; the rest of the window stays live.
    click("jvsbReadAllSections");
    // This is checked right after the click and before waitIdle, so the enabled states below are
    // the ones seen while the command runs.
    QVERIFY(window_->commandRunning());
    const QStringList waiting{"jvsbReadParameter", "jvsbReadSection", "jvsbReadAllSections", "btnDisConnect",
                              "btnReadUID", "btnXMLRead", "btnClearParCont", "btnClearSectCont", "btnClearFullCont"};
    for (const QString& name : waiting)
        QVERIFY2(!child(window_.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    // Export, the port choice and cancel stay usable during the command.
    for (const char* name : {"btnXMLWrite", "cbComPort", "btnCancelCommand"})
        QVERIFY2(child(window_.get(), name)->isEnabled(), name);
    waitIdle();
    for (const QString& name : waiting)
        QVERIFY2(child(window_.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Gearbox housing GX40"));
    QCOMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    // The grid's model row 0 holds what cell() calls row 1: both give the same text for column 1.
    QCOMPARE(window_->grid(snMainData)->model()->index(0, 1).data().toString(), QStringLiteral("Gearbox housing GX40"));
    QCOMPARE(cell(snMassProperties, 1, 1), QString());
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE"));
    // After a completed read the progress bar ends at 100.
    QCOMPARE(child<QProgressBar>(window_.get(), "ProgressBar1")->value(), 100);
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(
        QStringLiteral("Parameter N = Gearbox housing GX40")));
}

void TestWindowReader::readAllInBlocksWhenTheBoxIsChecked()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    auto* blocks = child<QCheckBox>(window_.get(), "chkBlockReads");
    QVERIFY(!blocks->isChecked());
    // click() goes through the check box as the operator would, and the read-mode setting changes
    // at once, before any read starts.
    blocks->click();
    QCOMPARE(readModeSetting(), ReadMode::Blocks);
    auto* console = child<QPlainTextEdit>(window_.get(), "mConsole");
    // The link's proof markers come besides the command's own frames.
    const auto frames = [console] {
        const QString text = console->toPlainText();
        // For example, 32 WRITING DATA lines and 3 CHECKING THE LINE lines give 29 frames.
        return text.count(QStringLiteral("WRITING DATA")) - text.count(QStringLiteral("CHECKING THE LINE"));
    };
    // The count is taken before the read, so the frames of the earlier connect and identify do not
    // count toward the 29.
    const qsizetype framesBefore = frames();

    click("jvsbReadAllSections");
    waitIdle();
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE"));
    QCOMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    QCOMPARE(cell(snPartList, 3, 1), QStringLiteral("SHAFT-IN-GX40"));
    QCOMPARE(origin(snPartList, 40), ValueOrigin::Read);
    // The brackets, the tag's presence, CL and NS, 9 blocks of banks 1, 2 and 4, 15 of the part list.
    QTRY_COMPARE(frames() - framesBefore, 29);
    QVERIFY(console->toPlainText().contains(QStringLiteral("Parameter D3: Code=SHAFT-IN-GX40, Qnt=1, Edition=C")));

    // The choice is the operator's setting: the next window starts with it.
    window_.reset();
    openWindow({reader_.portPath()});
    QVERIFY(child<QCheckBox>(window_.get(), "chkBlockReads")->isChecked());
}

void TestWindowReader::writePartListSection()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    auto* parts = window_->grid(snPartList);
    // Row 9 of PART LIST gets a code, a quantity and an edition. Each is typed into the cell
    // editor, committed with Return and checked in the grid before the section is written.
    const QList<std::pair<int, QString>> typed = {{1, QStringLiteral("NEW-PART")}, {2, QStringLiteral("5")}, {3, QStringLiteral("B")}};
    for (const auto& [column, text] : typed) {
        doubleClickCell(parts, 9, column);
        QVERIFY(parts->editorOpen());
        QTest::keyClicks(parts->cellEditor(), text);
        QTest::keyClick(parts->cellEditor(), Qt::Key_Return);
        QCOMPARE(cell(snPartList, 9, column), text);
    }

    click("jvsbWriteSection");
    waitIdle();
    QTRY_COMPARE(panelText(window_.get(), 3), QStringLiteral("DONE: a reading is recommended to check data consistency"));
    const auto tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    // The offset 8 * 24 = 192 picks the ninth 24-byte entry, which is grid row 9.
    const auto entry = tag->read(1, 3, 8 * 24, 24);
    QVERIFY(entry);
    // The expected entry is the 8 bytes of the code, then 24 '0' hex digits (12 zero bytes), then
    // the 4 bytes of "80500000": 8 + 12 + 4 = 24.
    QCOMPARE(entry->toHex().toUpper(), QByteArray("NEW-PART").toHex().toUpper() + QByteArray(24, '0') + "80500000");
}

void TestWindowReader::disconnectKeepsExpertMode()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    click("btnDisConnect");
    waitIdle();
    QCOMPARE(withoutMnemonic(child<QPushButton>(window_.get(), "btnDisConnect")->text()), QStringLiteral("CONNECT"));
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("DISCONNECTED"));
    QVERIFY(!child(window_.get(), "btnReadUID")->isEnabled());
    QVERIFY(!child(window_.get(), "btnEnableExpert")->isEnabled());
    QVERIFY(!child(window_.get(), "pGridButtons")->isEnabled());
    QVERIFY(window_->expertMode());
    QCOMPARE(panelText(window_.get(), 1), QStringLiteral("EXPERT MODE"));
    // isEnabledTo compares the write button with its panel, so only the disabled pGridButtons
    // greys it out; the expert-mode state stays underneath.
    QVERIFY(child(window_.get(), "jvsbWriteSection")->isEnabledTo(child(window_.get(), "pGridButtons")));
}

void TestWindowReader::portChangeWhileConnectedReopens()
{
    // A second simulated reader, started with --demo, gives the port box a second port to switch
    // to.
    SimulatedReader second;
    QVERIFY2(second.start({QStringLiteral("--demo")}), qPrintable(second.errorText()));
    openWindow({reader_.portPath(), second.portPath()});
    connectAndIdentify();
    auto* console = child<QPlainTextEdit>(window_.get(), "mConsole");
    // The port changes while the window is connected, and waitIdle lets the reopen finish before
    // the status is read.
    child<QComboBox>(window_.get(), "cbComPort")->setCurrentText(second.portPath());
    waitIdle();
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    QCOMPARE(withoutMnemonic(child<QPushButton>(window_.get(), "btnDisConnect")->text()), QStringLiteral("DISCONNECT"));
    // No baud-rate query on a reopen: the console keeps its lines and gains none.
    const QString before = console->toPlainText();
    answerBox(QMessageBox::Ok);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kDemoUid);
    QVERIFY(console->toPlainText().startsWith(before));
    // mid(before.size()) keeps only the lines added after the switch.
    QVERIFY(!console->toPlainText().mid(before.size()).contains(QStringLiteral("BAUDRATE")));
}

void TestWindowReader::cancelEndsLongRead()
{
    // The reader is restarted with other options. The read below must still be running when cancel
    // is clicked, which commandRunning confirms.
    reader_.stop();
    QVERIFY(reader_.startWithTag(demoTag(), {QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")}));
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    click("jvsbReadAllSections");
    QVERIFY(window_->commandRunning());
    // Cell editing waits for the command too.
    doubleClickCell(window_->grid(snMainData), 1, 1);
    // A double-click during the command opens no editor.
    QVERIFY(!window_->grid(snMainData)->editorOpen());
    click("btnCancelCommand");
    waitIdle();
    // Read ALL ends with the part list as its last section; a cancelled read never gets there.
    QCOMPARE(cell(snPartList, 1, 1), QString());
    QVERIFY(child(window_.get(), "jvsbReadAllSections")->isEnabled());
}

void TestWindowReader::closingDuringCommandEndsIt()
{
    reader_.stop();
    QVERIFY(reader_.startWithTag(demoTag(), {QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")}));
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    // CL (row 6 of MAIN DATA) typed to 0: Write Section stops at the confirmation of its
    // reset. Close while it waits, which asks first since a write is running.
    typeIntoCell(snMainData, 6, 1, QStringLiteral("0"));
    SeenBox question;
    // The handler runs when the confirmation of the reset appears. It arms answerBox for the next
    // box, the close question, and then closes the window, so question captures the close
    // question's text.
    whenShown<QMessageBox>([this, &question](QMessageBox*) {
        answerBox(QMessageBox::Ok, &question);
        window_->close();
    });
    click("jvsbWriteSection");
    // QTRY_VERIFY waits until the confirmed close hides the window.
    QTRY_VERIFY(!window_->isVisible());
    QCOMPARE(question.text, QStringLiteral("A write is running: closing now may leave the tag incomplete. Close anyway?"));
    // Destroying the window releases the port before the next window opens.
    window_.reset();
    // The port is free again: a new window connects to the same reader.
    openWindow({reader_.portPath()});
    // Connecting and identifying again on the same port is the check that the port was freed.
    connectAndIdentify();
}

QTEST_MAIN(TestWindowReader)
#include "test_window_reader.moc"
