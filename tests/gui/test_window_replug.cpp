// The window finds its reader again: unplugged (the simulated reader stopped), the port is
// closed calmly and the window waits; plugged back (started again on the same link and tag
// image), it reconnects by itself. DISCONNECT by the operator ends the waiting.
#include "reader_window_test.h"

#include "app/reader_watch.h"

#include <QPlainTextEdit>
#include <filesystem>

using namespace korvane;
using namespace korvane::gui;

namespace {

const QString kUnplugged = QStringLiteral("READER UNPLUGGED: waiting for it to come back");
const QString kReconnected = QStringLiteral("READER RECONNECTED");

// Whether this process holds a file open on the device at path (a gone device's name may
// carry " (deleted)").
bool holdsOpen(const QString& path)
{
    const std::string device = path.toStdString();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target == device || target.rfind(device + " ", 0) == 0)
            return true;
    }
    return false;
}

enum class Unplug { WhileIdle, DuringRead };

} // namespace

Q_DECLARE_METATYPE(Unplug)

class TestWindowReplug : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpSettings(); }
    void cleanup() { closeAll(); }

    void readerIsFoundAgain_data();
    void readerIsFoundAgain();
    void disconnectEndsTheWatch();

private:
    QString linkPath() const { return config_.filePath(QStringLiteral("reader")); }
    // Plugs the reader in again: the same link, the same tag image.
    void replug()
    {
        QVERIFY2(reader_.start({QStringLiteral("--tag"), reader_.tagPath(), QStringLiteral("--link"), linkPath()}),
                 qPrintable(reader_.errorText()));
    }
    QString consoleText() const { return child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText(); }
    // Long enough for the watch to look twice.
    static void letTheWatchLook() { QTest::qWait(2 * ReaderWatch::kIntervalMs + ReaderWatch::kIntervalMs / 2); }
};

void TestWindowReplug::readerIsFoundAgain_data()
{
    QTest::addColumn<Unplug>("unplug");
    QTest::addColumn<QStringList>("profile");
    QTest::addColumn<int>("boxes");
    QTest::newRow("while idle") << Unplug::WhileIdle << QStringList{} << 0;
    // The read fails on the port: its one box, then the same calm wait.
    QTest::newRow("during a read") << Unplug::DuringRead
                                   << QStringList{QStringLiteral("--profile"), QStringLiteral("eeprom"),
                                                  QStringLiteral("--wire")}
                                   << 1;
}

void TestWindowReplug::readerIsFoundAgain()
{
    QFETCH(Unplug, unplug);
    QFETCH(QStringList, profile);
    QFETCH(int, boxes);
    QVERIFY2(reader_.startWithTag(demoTag(), QStringList{QStringLiteral("--link"), linkPath()} + profile),
             qPrintable(reader_.errorText()));
    const QString device = reader_.portPath();
    openWindow({linkPath()});
    connectAndIdentify();
    QVERIFY(holdsOpen(device));

    {
        // Counts the boxes until the reader is back (it answers them, so it ends before the
        // identification below).
        BoxCollector seen;
        if (unplug == Unplug::DuringRead) {
            click("jvsbReadSection");
            QVERIFY(window_->commandRunning());
        }
        reader_.stop();
        QTRY_COMPARE_WITH_TIMEOUT(panelText(window_.get(), 3), kUnplugged, 20000);
        waitIdle();
        QVERIFY(!holdsOpen(device));
        QCOMPARE(panelText(window_.get(), 0), QStringLiteral("DISCONNECTED"));
        QCOMPARE(withoutMnemonic(child<QPushButton>(window_.get(), "btnDisConnect")->text()), QStringLiteral("CONNECT"));
        for (const char* name : {"btnReadUID", "jvsbReadSection"})
            QVERIFY2(!child(window_.get(), name)->isEnabled(), name);
        // Waiting is calm: no further box, no further line.
        letTheWatchLook();
        QCOMPARE(seen.seen.size(), boxes);
        QCOMPARE(consoleText().count(kUnplugged), 1);

        replug();
        QTRY_COMPARE_WITH_TIMEOUT(panelText(window_.get(), 3), kReconnected, 20000);
        waitIdle();
        QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
        QCOMPARE(withoutMnemonic(child<QPushButton>(window_.get(), "btnDisConnect")->text()), QStringLiteral("DISCONNECT"));
        QVERIFY(consoleText().contains(kReconnected));
        QCOMPARE(seen.seen.size(), boxes);
        // The reconnection keeps what the console said before and after the unplugging,
        // marked by a separator line.
        QVERIFY(consoleText().contains(kUnplugged));
        QVERIFY(consoleText().contains(QStringLiteral("UID: ") + kDemoUid));
        QVERIFY(consoleText().contains(QStringLiteral("=== READER RECONNECTED")));
    }

    // The reader works again: identify, then read a value.
    answerBox(QMessageBox::Ok);
    click("btnReadUID");
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kDemoUid);
    window_->grid(snMainData)->setCurrentCell(1, 1);
    click("jvsbReadParameter");
    waitIdle();
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Read);
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Gearbox housing GX40"));
}

// After the operator's DISCONNECT the window no longer follows the reader.
void TestWindowReplug::disconnectEndsTheWatch()
{
    QVERIFY2(reader_.startWithTag(demoTag(), {QStringLiteral("--link"), linkPath()}), qPrintable(reader_.errorText()));
    openWindow({linkPath()});
    connectAndIdentify();
    click("btnDisConnect");
    waitIdle();
    reader_.stop();
    replug();
    letTheWatchLook();
    QCOMPARE(panelText(window_.get(), 0), QStringLiteral("DISCONNECTED"));
    QVERIFY(!consoleText().contains(kUnplugged));
    QVERIFY(!consoleText().contains(kReconnected));
    QVERIFY(!holdsOpen(reader_.portPath()));
}

QTEST_MAIN(TestWindowReplug)
#include "test_window_replug.moc"
