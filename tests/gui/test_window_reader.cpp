// The operator window against the simulated reader on a pseudo-terminal: connecting, tag
// identification, reading, writing, the command thread and closing during a command.
#include "gui_support.h"

#include "operations/expert_password.h"
#include "sim/demo_tag.h"
#include "support/simulated_reader.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

using namespace korvane;
using namespace korvane::gui;

namespace {
const QString kPassword = QStringLiteral("qwerty5678abc");
const QString kUid = QStringLiteral("E00401508C3D27");
} // namespace

class TestWindowReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectIdentifyAndReadMainData();
    void writePartListSection();
    void disconnectKeepsExpertMode();
    void portChangeWhileConnectedReopens();
    void cancelEndsLongRead();
    void closingDuringCommandEndsIt();

private:
    void openWindow(const QStringList& ports);
    void click(const char* name) { child<QPushButton>(window_.get(), name)->click(); }
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 30000); }
    void connectAndIdentify();
    void unlockExpertMode();
    QString cell(int section, int row, int column) const { return window_->dashboard().grid(section).text(row, column); }

    QTemporaryDir config_;
    SimulatedReader reader_;
    std::unique_ptr<MainWindow> window_;
};

void TestWindowReader::initTestCase()
{
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    QVERIFY(setExpertPassword(kPassword));
}

void TestWindowReader::init()
{
    QVERIFY2(reader_.startWithTag(demoTag()), qPrintable(reader_.errorText()));
}

void TestWindowReader::cleanup()
{
    window_.reset();
    reader_.stop();
}

void TestWindowReader::openWindow(const QStringList& ports)
{
    window_ = std::make_unique<MainWindow>(ports);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
}

void TestWindowReader::connectAndIdentify()
{
    click("btnDisConnect");
    waitIdle();
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    answerBox(QMessageBox::Ok);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kUid);
}

void TestWindowReader::unlockExpertMode()
{
    answerPassword(kPassword);
    click("btnEnableExpert");
    QVERIFY(window_->expertMode());
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestWindowReader::connectIdentifyAndReadMainData()
{
    openWindow({reader_.portPath()});
    auto* ports = child<QComboBox>(window_.get(), "cbComPort");
    QCOMPARE(ports->currentText(), reader_.portPath());
    auto* connectButton = child<QPushButton>(window_.get(), "btnDisConnect");
    QVERIFY(connectButton->isEnabled());

    click("btnDisConnect");
    QVERIFY2(!connectButton->isEnabled(), "CONNECT waits for its command");
    waitIdle();
    QCOMPARE(connectButton->text(), QStringLiteral("DISCONNECT"));
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    QVERIFY(child(window_.get(), "btnReadUID")->isEnabled());
    QVERIFY(!child(window_.get(), "jvsbReadSection")->isEnabled());
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(QStringLiteral("BAUDRATE")));

    SeenBox identified;
    answerBox(QMessageBox::Ok, &identified);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(identified.icon, QMessageBox::Information);
    QCOMPARE(identified.text, QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID %1").arg(kUid));
    QCOMPARE(panelText(window_.get(), 2), QStringLiteral("TAG UID: %1").arg(kUid));
    for (const char* name : {"jvsbReadParameter", "jvsbReadSection", "jvsbReadAllSections", "btnEnableExpert"})
        QVERIFY2(child(window_.get(), name)->isEnabled(), name);

    // While the command runs the reader buttons and everything that changes the dashboard
    // wait; the rest of the window stays live.
    click("jvsbReadAllSections");
    QVERIFY(window_->commandRunning());
    const QStringList waiting{"jvsbReadParameter", "jvsbReadSection", "jvsbReadAllSections", "btnDisConnect",
                              "btnReadUID", "btnXMLRead", "btnClearParCont", "btnClearSectCont", "btnClearFullCont"};
    for (const QString& name : waiting)
        QVERIFY2(!child(window_.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    for (const char* name : {"btnXMLWrite", "cbComPort", "btnCancelCommand"})
        QVERIFY2(child(window_.get(), name)->isEnabled(), name);
    waitIdle();
    for (const QString& name : waiting)
        QVERIFY2(child(window_.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Gearbox housing GX40"));
    QCOMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    QCOMPARE(window_->grid(snMainData)->model()->index(0, 1).data().toString(), QStringLiteral("Gearbox housing GX40"));
    QCOMPARE(cell(snMassProperties, 1, 1), QString());
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE"));
    QCOMPARE(child<QProgressBar>(window_.get(), "ProgressBar1")->value(), 100);
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(
        QStringLiteral("Parameter N = Gearbox housing GX40")));
}

void TestWindowReader::writePartListSection()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    auto* parts = window_->grid(snPartList);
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
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE: a reading is recommended to check data consistency"));
    const auto tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    const auto entry = tag->read(1, 3, 8 * 24, 24);
    QVERIFY(entry);
    QCOMPARE(entry->toHex().toUpper(), QByteArray("NEW-PART").toHex().toUpper() + QByteArray(24, '0') + "80500000");
}

void TestWindowReader::disconnectKeepsExpertMode()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    click("btnDisConnect");
    waitIdle();
    QCOMPARE(child<QPushButton>(window_.get(), "btnDisConnect")->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("DISCONNECTED"));
    QVERIFY(!child(window_.get(), "btnReadUID")->isEnabled());
    QVERIFY(!child(window_.get(), "btnEnableExpert")->isEnabled());
    QVERIFY(!child(window_.get(), "pGridButtons")->isEnabled());
    QVERIFY(window_->expertMode());
    QCOMPARE(panelText(window_.get(), 1), QStringLiteral("EXPERT MODE"));
    QVERIFY(child(window_.get(), "jvsbWriteSection")->isEnabledTo(child(window_.get(), "pGridButtons")));
}

void TestWindowReader::portChangeWhileConnectedReopens()
{
    SimulatedReader second;
    QVERIFY2(second.start({QStringLiteral("--demo")}), qPrintable(second.errorText()));
    openWindow({reader_.portPath(), second.portPath()});
    connectAndIdentify();
    auto* console = child<QPlainTextEdit>(window_.get(), "mConsole");
    child<QComboBox>(window_.get(), "cbComPort")->setCurrentText(second.portPath());
    waitIdle();
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    QCOMPARE(child<QPushButton>(window_.get(), "btnDisConnect")->text(), QStringLiteral("DISCONNECT"));
    // No baud-rate query on a reopen: the console keeps its lines and gains none.
    const QString before = console->toPlainText();
    answerBox(QMessageBox::Ok);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kUid);
    QVERIFY(console->toPlainText().startsWith(before));
    QVERIFY(!console->toPlainText().mid(before.size()).contains(QStringLiteral("BAUDRATE")));
}

void TestWindowReader::cancelEndsLongRead()
{
    reader_.stop();
    QVERIFY(reader_.startWithTag(demoTag(), {QStringLiteral("--profile"), QStringLiteral("eeprom"), QStringLiteral("--wire")}));
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    click("jvsbReadAllSections");
    QVERIFY(window_->commandRunning());
    // Cell editing waits for the command too.
    doubleClickCell(window_->grid(snMainData), 1, 1);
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
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snMainData);
    // Write Section on MAIN DATA stops at the counter confirmation: close while it waits.
    whenShown<QMessageBox>([this](QMessageBox*) { window_->close(); });
    click("jvsbWriteSection");
    QTRY_VERIFY(!window_->isVisible());
    window_.reset();
    // The port is free again: a new window connects to the same reader.
    openWindow({reader_.portPath()});
    connectAndIdentify();
}

QTEST_MAIN(TestWindowReader)
#include "test_window_reader.moc"
