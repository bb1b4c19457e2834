// The STATION dialog: the production station run from the window against the simulated reader
// passing tags by, its Stop, and a setup it refuses.
#include "reader_window_test.h"

#include "app/station_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace korvane;
using namespace korvane::gui;

namespace {

const QStringList kUids = {"E0040100000B01", "E0040100000B02", "E0040100000B03"};
// A tag the station does not finish leaves after this many requests that neither read nor write
// it; far more than the window's own requests before the run starts.
const QString kIdleRequests = QStringLiteral("100");
constexpr int kRunTimeoutMs = 90000;
// Presence requests between two tags on a line the operator stops: the next tag would come
// minutes later, so the run is stopped while it waits for it, however fast the machine.
constexpr int kSlowLineGap = 1000;

// The name N (bytes 0..19 of bank 1) up to its first NUL.
QByteArray nameOf(const TagMemory& tag)
{
    const QByteArray name = tag.bank(1).left(20);
    const qsizetype nul = name.indexOf('\0');
    return nul < 0 ? name : name.left(nul);
}

} // namespace

class TestStationDialog : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void aRunWritesConsecutiveSerialNumbers();
    void stopEndsTheRunAndSaysSo();
    void closingAsksThenStopsTheRun();
    void theWindowForgetsWhatTheRunWrote();
    void anInvalidSetupIsSaidAndNotStarted_data();
    void anInvalidSetupIsSaidAndNotStarted();

private:
    // The window on a reader passing kUids by, connected, in expert mode, its STATION dialog
    // open with the template and serial numbers from 1001. A tag leaves once the station wrote
    // and read it back; the next comes after gapRequests presence requests found the field empty.
    StationDialog* openStation(int gapRequests = 1);
    QString tagFile(const QString& uid) const { return tags_.filePath(uid + QStringLiteral(".tag")); }

    QTemporaryDir tags_;
    std::unique_ptr<BoxCollector> boxes_;
    QString template_;
};

// The template: the demonstration tag as an expert-mode read saves it.
void TestStationDialog::initTestCase()
{
    setUpSettings();
    QVERIFY(tags_.isValid());
    template_ = config_.filePath(QStringLiteral("template.xml"));
    QVERIFY2(reader_.startWithTag(demoTag(), {"--profile", "instant"}), qPrintable(reader_.errorText()));
    QProcess read;
    read.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"),
               {"--port", reader_.portPath(), "read", "--output", template_, "--expert", "--password-stdin"});
    QVERIFY(read.waitForStarted());
    read.write(kReaderTestPassword.toUtf8() + "\n");
    read.closeWriteChannel();
    QVERIFY(read.waitForFinished(60000));
    QVERIFY2(read.exitCode() == 0, read.readAllStandardError().constData());
    reader_.stop();
}

void TestStationDialog::cleanup()
{
    closeAll();
    boxes_.reset();
    for (const QString& uid : kUids)
        QFile::remove(tagFile(uid));
}

StationDialog* TestStationDialog::openStation(int gapRequests)
{
    if (!reader_.start({"--profile", "instant", "--sequence", kUids.join(','), "--sequence-dir", tags_.path(),
                        "--leave-after-verify", "--dwell-requests", kIdleRequests, "--gap-requests",
                        QString::number(gapRequests)})) {
        qWarning() << reader_.errorText();
        return nullptr;
    }
    openWindow({reader_.portPath()});
    boxes_ = std::make_unique<BoxCollector>();
    click("btnDisConnect");
    waitIdle();
    if (panelText(window_.get(), 0) != QStringLiteral("CONNECTED"))
        return nullptr;
    // Expert mode is offered once a tag was identified: the next one may still be on its way.
    auto* expertButton = child<QPushButton>(window_.get(), "btnEnableExpert");
    for (int attempt = 0; attempt < 50 && !expertButton->isEnabled(); ++attempt) {
        QTest::qWait(100);
        click("btnReadUID");
        waitIdle();
    }
    unlockExpertMode();
    click("btnStation");
    auto* dialog = window_->findChild<StationDialog*>();
    if (!dialog)
        return nullptr;
    child<QLineEdit>(dialog, "edStationTemplate")->setText(template_);
    child<QLineEdit>(dialog, "edStationSerialCode")->setText(QStringLiteral("N"));
    child<QLineEdit>(dialog, "edStationSerialStart")->setText(QStringLiteral("1001"));
    return dialog;
}

void TestStationDialog::aRunWritesConsecutiveSerialNumbers()
{
    StationDialog* dialog = openStation();
    QVERIFY(dialog);
    child<QSpinBox>(dialog, "spStationCount")->setValue(2);
    child<QPushButton>(dialog, "btnStationStart")->click();
    QVERIFY(dialog->running());
    QVERIFY(!child<QPushButton>(dialog, "btnStationStart")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), kRunTimeoutMs);
    waitIdle();

    // The first tag may leave the field while the window is still set up: it is then named
    // FAILED, and the next tags get the serial numbers that follow what it used up.
    auto* table = child<QTableWidget>(dialog, "tblStationTags");
    QStringList written;
    qint64 expected = 1001;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 2)->text() != QStringLiteral("OK")) {
            QVERIFY2(row == 0 && table->item(row, 2)->text() == QStringLiteral("FAILED"),
                     qPrintable(table->item(row, 3)->text()));
            continue;
        }
        if (row == 1 && table->item(row, 1)->text() == QStringLiteral("N=1002"))
            expected = 1002;
        const QString serial = QString::number(expected++);
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("N=%1").arg(serial));
        QString error;
        const std::optional<TagMemory> tag = TagMemory::load(tagFile(table->item(row, 0)->text()), &error);
        QVERIFY2(tag, qPrintable(error));
        QCOMPARE(nameOf(*tag), serial.toLatin1());
        written.append(table->item(row, 0)->text());
    }
    QCOMPARE(written.size(), 2);
    const int failed = table->rowCount() - 2;
    QCOMPARE(child<QLabel>(dialog, "lblStationCounts")->text(),
             QStringLiteral("Written: 2   Failed: %1   Skipped: 0   Passed unwritten: 0").arg(failed));
    QCOMPARE(child<QLabel>(dialog, "lblStationLastTag")->text(), QStringLiteral("Last tag: %1  OK").arg(written.last()));
    const QString firstLine = child<QLabel>(dialog, "lblStationMessage")->text().section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.endsWith(QStringLiteral("every tag asked for was written")), qPrintable(firstLine));
    QVERIFY(child<QPushButton>(dialog, "btnStationStart")->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "lblStationVerdict")->text(), QStringLiteral("PASS"));

    // The next dialog starts with this run's setup, its serial number after the last one used.
    StationDialog next(std::nullopt, {[](CommandRunner::Command) { return false; }, [] {}});
    QCOMPARE(child<QLineEdit>(&next, "edStationTemplate")->text(), template_);
    QCOMPARE(child<QLineEdit>(&next, "edStationSerialCode")->text(), QStringLiteral("N"));
    QCOMPARE(child<QLineEdit>(&next, "edStationSerialStart")->text(), QString::number(expected));
    QCOMPARE(child<QSpinBox>(&next, "spStationCount")->value(), 2);
}

void TestStationDialog::stopEndsTheRunAndSaysSo()
{
    StationDialog* dialog = openStation(kSlowLineGap);
    QVERIFY(dialog);
    child<QSpinBox>(dialog, "spStationCount")->setValue(3);
    child<QPushButton>(dialog, "btnStationStart")->click();
    auto* table = child<QTableWidget>(dialog, "tblStationTags");
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() >= 1, kRunTimeoutMs);
    child<QPushButton>(dialog, "btnStationStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), kRunTimeoutMs);
    waitIdle();
    QVERIFY(table->rowCount() < 3);
    const QString message = child<QLabel>(dialog, "lblStationMessage")->text();
    QVERIFY2(message.contains(QStringLiteral("stopped by the operator")), qPrintable(message));
    // The window is usable again.
    QVERIFY(child<QPushButton>(window_.get(), "btnStation")->isEnabled());
}

void TestStationDialog::closingAsksThenStopsTheRun()
{
    QPointer<StationDialog> dialog = openStation(kSlowLineGap);
    QVERIFY(dialog);
    child<QSpinBox>(dialog, "spStationCount")->setValue(3);
    child<QPushButton>(dialog, "btnStationStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(child<QTableWidget>(dialog, "tblStationTags")->rowCount() >= 1, kRunTimeoutMs);
    const qsizetype boxesBefore = boxes_->seen.size();
    dialog->close();
    QVERIFY(boxes_->seen.size() > boxesBefore);
    QVERIFY(boxes_->seen.last().text.startsWith(QStringLiteral("The station is running: stop it and close")));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kRunTimeoutMs);
    waitIdle();
    QVERIFY(child<QPushButton>(window_.get(), "btnStation")->isEnabled());
}

// A run that writes the tag the window read leaves the window's picture honest: its values are
// unknown until read, "only changed values" compares with what the tag holds now (the station's
// serial), and the main status bar names the run, not the station's last tag.
void TestStationDialog::theWindowForgetsWhatTheRunWrote()
{
    QVERIFY2(reader_.startWithTag(demoTag(), {"--profile", "instant"}), qPrintable(reader_.errorText()));
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    click("jvsbReadSection");
    waitIdle();
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Gearbox housing GX40"));

    click("btnStation");
    auto* dialog = window_->findChild<StationDialog*>();
    QVERIFY(dialog);
    child<QLineEdit>(dialog, "edStationTemplate")->setText(template_);
    child<QRadioButton>(dialog, "rbStationSerial")->setChecked(true);
    child<QLineEdit>(dialog, "edStationSerialCode")->setText(QStringLiteral("N"));
    child<QLineEdit>(dialog, "edStationSerialStart")->setText(QStringLiteral("5001"));
    child<QSpinBox>(dialog, "spStationCount")->setValue(1);
    child<QCheckBox>(dialog, "chkStationOverwrite")->setChecked(true);
    child<QPushButton>(dialog, "btnStationStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), kRunTimeoutMs);
    waitIdle();
    auto* table = child<QTableWidget>(dialog, "tblStationTags");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("OK"));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("STATION: last run 1 written, 0 failed"));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Gearbox housing GX40"));
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Stale);
    dialog->close();

    child<QCheckBox>(window_.get(), "chkOnlyChangedValues")->setChecked(true);
    SeenBox changes;
    answerBox(QMessageBox::Ok, &changes);
    click("jvsbWriteSection");
    waitIdle();
    QCOMPARE(changes.text,
             QStringLiteral("Write 1 changed value(s) to tag %1?\r\nN: 5001 -> Gearbox housing GX40").arg(kDemoUid));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE: a reading is recommended to check data consistency"));
    const std::optional<TagMemory> tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    QCOMPARE(nameOf(*tag), QByteArray("Gearbox housing GX40"));
}

void TestStationDialog::anInvalidSetupIsSaidAndNotStarted_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("serialCode");
    QTest::addColumn<QString>("valuesText"); // empty: serial numbers
    QTest::addColumn<QString>("message");
    QTest::newRow("no template") << QString() << "N" << QString() << "Not started: choose a template file";
    QTest::newRow("not a text parameter") << "template" << "M" << QString()
                                          << "Not started: the serial code M is not a text parameter (N, DU or Link)";
    QTest::newRow("values file without rows") << "template" << QString() << "N\n"
                                              << "Not started: %values has no row of values";
    QTest::newRow("values file with an open quote") << "template" << QString() << "N\n\"PUMP\n" << "Not started: ";
}

void TestStationDialog::anInvalidSetupIsSaidAndNotStarted()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, serialCode);
    QFETCH(QString, valuesText);
    QFETCH(QString, message);
    int runs = 0;
    StationDialog dialog(std::nullopt, {[&runs](CommandRunner::Command) { return ++runs > 0; }, [] {}});
    const QString values = config_.filePath(QStringLiteral("values.csv"));
    // The dialog may start with the setup of an earlier run: every field is set here.
    child<QLineEdit>(&dialog, "edStationTemplate")->setText(templateFile.isEmpty() ? QString() : template_);
    child<QLineEdit>(&dialog, "edStationSerialCode")->setText(serialCode);
    child<QLineEdit>(&dialog, "edStationSerialStart")->setText(QStringLiteral("1"));
    if (!valuesText.isEmpty()) {
        QFile file(values);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(valuesText.toUtf8());
        file.close();
        child<QRadioButton>(&dialog, "rbStationValues")->setChecked(true);
        child<QLineEdit>(&dialog, "edStationValues")->setText(values);
    }
    child<QPushButton>(&dialog, "btnStationStart")->click();
    const QString shown = child<QLabel>(&dialog, "lblStationMessage")->text();
    QVERIFY2(shown.startsWith(message.replace(QStringLiteral("%values"), values)), qPrintable(shown));
    QCOMPARE(runs, 0);
    QVERIFY(!dialog.running());
}

QTEST_MAIN(TestStationDialog)
#include "test_station_dialog.moc"
