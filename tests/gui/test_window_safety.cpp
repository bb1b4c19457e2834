// The window's side of a safe write against the simulated reader: the question before writing
// to another tag, "only changed values", and HISTORY with the restore of a backup.
#include "reader_window_test.h"

#include "app/history_dialog.h"
#include "app/dashboard_model.h"
#include "app/value_state.h"
#include "tagdata/catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace korvane;
using namespace korvane::gui;

namespace {

const QString kOtherUid = QStringLiteral("E0040100000099");
const QString kWriteDone = QStringLiteral("DONE: a reading is recommended to check data consistency");
// M: 18.75 on the demo tag, 12.34 once edited (stored integers, least significant byte first).
const QByteArray kDemoMass = "5307";
const QByteArray kEditedMass = "D204";

} // namespace

class TestWindowSafety : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void anotherTagIsWrittenOnlyAfterTheQuestion();
    void onlyChangedValuesThenRestoreFromHistory();
    void changesRefusedWriteNothing();
    void erasingAsksAndUnreadExportAsks();
    void aWriteLeavesTheWritingCounterUnknown();

private:
    // Reads every section, types 12.34 into M's cell and leaves M the current row.
    void readAndEditMass();
    // DU, bytes 20..147 of bank 1, up to its first NUL.
    QByteArray descriptionOnTag()
    {
        const auto tag = reader_.savedTag();
        const QByteArray bytes = tag ? tag->bank(1).mid(20, 128) : QByteArray();
        return bytes.left(bytes.indexOf('\0'));
    }
    QByteArray massOnTag(SimulatedReader& reader)
    {
        const auto tag = reader.savedTag();
        return tag ? tag->read(1, 1, 156, 2).value_or(QByteArray()).toHex().toUpper() : QByteArray();
    }
};

void TestWindowSafety::initTestCase()
{
    setUpSettings();
}

void TestWindowSafety::init()
{
    QVERIFY2(reader_.startWithTag(demoTag()), qPrintable(reader_.errorText()));
}

void TestWindowSafety::cleanup()
{
    closeAll();
}

void TestWindowSafety::readAndEditMass()
{
    click("jvsbReadAllSections");
    waitIdle();
    QCOMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snMainData);
    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 8, 1);
    QVERIFY(grid->editorOpen());
    QTest::keyClick(grid->cellEditor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("12.34"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    QTRY_COMPARE(cell(snMainData, 8, 1), QStringLiteral("12.34"));
}

void TestWindowSafety::anotherTagIsWrittenOnlyAfterTheQuestion()
{
    TagMemory other = demoTag();
    other.setIdentity("A5", kOtherUid.toLatin1());
    SimulatedReader second;
    QVERIFY2(second.startWithTag(other), qPrintable(second.errorText()));
    openWindow({reader_.portPath(), second.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    readAndEditMass();
    child<QComboBox>(window_.get(), "cbComPort")->setCurrentText(second.portPath());
    waitIdle();

    SeenBox question;
    answerBox(QMessageBox::Cancel, &question);
    click("jvsbWriteParameter");
    waitIdle();
    QCOMPARE(question.text, QStringLiteral("This is tag %1; the values were read from tag %2. Write anyway?")
                                .arg(kOtherUid, kDemoUid));
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CANCELLED"));
    QCOMPARE(massOnTag(second), kDemoMass);

    answerBox(QMessageBox::Ok);
    click("jvsbWriteParameter");
    waitIdle();
    QCOMPARE(panelText(window_.get(), 3), kWriteDone);
    QCOMPARE(massOnTag(second), kEditedMass);
}

void TestWindowSafety::onlyChangedValuesThenRestoreFromHistory()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    readAndEditMass();
    child<QCheckBox>(window_.get(), "chkOnlyChangedValues")->setChecked(true);
    // No counter question: the counters did not change. One question lists what changes.
    SeenBox changes;
    answerBox(QMessageBox::Ok, &changes);
    click("jvsbWriteAllSections");
    waitIdle();
    QCOMPARE(changes.defaultButton, QMessageBox::Cancel);
    QCOMPARE(changes.text, QStringLiteral("Write 1 changed value(s) to tag %1?\r\nM: 18.75 -> 12.34").arg(kDemoUid));
    QCOMPARE(panelText(window_.get(), 3), kWriteDone);
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(
        QStringLiteral("ONLY CHANGED VALUES: 1 to write, 67 unchanged not written")));
    QCOMPARE(massOnTag(reader_), kEditedMass);

    int rows = -1;
    SeenBox restoreQuestion;
    whenShown<HistoryDialog>([&rows, &restoreQuestion](HistoryDialog* dialog) {
        QCOMPARE(child<QLineEdit>(dialog, "edHistoryUid")->text(), kDemoUid);
        auto* table = child<QTableWidget>(dialog, "tblHistory");
        rows = table->rowCount();
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("M"));
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("18.75"));
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("12.34"));
        table->selectRow(0);
        answerBox(QMessageBox::Ok, &restoreQuestion);
        child<QPushButton>(dialog, "btnRestoreBackup")->click();
    });
    click("btnHistory");
    waitIdle();
    QCOMPARE(rows, 1);
    // The question names what the restore changes: M goes back from the value written.
    QVERIFY2(restoreQuestion.text.endsWith(QStringLiteral("What changes (? where the window does not know what the tag "
                                                          "holds now):\r\nM: 12.34 -> 18.75")),
             qPrintable(restoreQuestion.text));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("VERIFY OK"));
    QCOMPARE(massOnTag(reader_), kDemoMass);
    // The restored cell shows what the tag holds now, as read back, not the value typed before.
    QTRY_COMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    QCOMPARE(origin(snMainData, 8), ValueOrigin::Read);
}

// Cancel in the list of changes: no frame goes out, the tag keeps its value.
void TestWindowSafety::changesRefusedWriteNothing()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    readAndEditMass();
    child<QCheckBox>(window_.get(), "chkOnlyChangedValues")->setChecked(true);
    SeenBox changes;
    answerBox(QMessageBox::Cancel, &changes);
    click("jvsbWriteSection");
    waitIdle();
    QVERIFY(changes.text.endsWith(QStringLiteral("\r\nM: 18.75 -> 12.34")));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CANCELLED"));
    QCOMPARE(massOnTag(reader_), kDemoMass);
    const QString console = child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText();
    QVERIFY(console.contains(QStringLiteral("CHANGE M: 18.75 -> 12.34")));
    QVERIFY(!console.contains(QStringLiteral("E30000013001009C")));
}

// A cleared cell whose value the tag holds is erased only after the operator's OK; an export
// of values never read asks, and Cancel writes no file.
void TestWindowSafety::erasingAsksAndUnreadExportAsks()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    SeenBox exportQuestion;
    whenShown<QMessageBox>([&exportQuestion](QMessageBox* box) {
        exportQuestion = describeBox(box);
        box->button(QMessageBox::Cancel)->click();
    });
    click("btnXMLWrite");
    QVERIFY(exportQuestion.text.startsWith(
        QStringLiteral("These values were not read from the tag and will be empty in the file: all of MAIN DATA")));
    QCOMPARE(exportQuestion.defaultButton, QMessageBox::Cancel);

    click("jvsbReadSection");
    waitIdle();
    const QByteArray description = descriptionOnTag();
    QVERIFY(!description.isEmpty());
    typeIntoCell(snMainData, 2, 1, QString());
    SeenBox erase;
    answerBox(QMessageBox::Cancel, &erase);
    click("jvsbWriteSection");
    waitIdle();
    QCOMPARE(erase.text, QStringLiteral("The tag holds DU; this write replaces them by empty values, erasing them on the "
                                        "tag. Write anyway?"));
    QCOMPARE(erase.defaultButton, QMessageBox::Cancel);
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CANCELLED"));
    QCOMPARE(descriptionOnTag(), description);

    // OK to the erasing; the counters read with the section are not reset (Cancel).
    QTimer answers;
    QStringList asked;
    connect(&answers, &QTimer::timeout, this, [&asked] {
        if (QMessageBox* box = shownWindow<QMessageBox>()) {
            asked.append(box->text());
            box->button(asked.size() == 1 ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        }
    });
    answers.start(5);
    click("jvsbWriteSection");
    waitIdle();
    answers.stop();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.first(), erase.text);
    QCOMPARE(descriptionOnTag(), QByteArray());
    QVERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(QStringLiteral("Parameter DU")));
}

// Every write moves the tag's writing counter: NS shows "unknown until read", and a later write
// of only the changed values does not offer to reset a counter nobody edited.
void TestWindowSafety::aWriteLeavesTheWritingCounterUnknown()
{
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    readAndEditMass();
    const int nsRow = int(sectionMembers(snMainData).indexOf(piNS)) + 1;
    QCOMPARE(origin(snMainData, nsRow), ValueOrigin::Read);
    child<QCheckBox>(window_.get(), "chkOnlyChangedValues")->setChecked(true);
    answerBox(QMessageBox::Ok);
    click("jvsbWriteSection");
    waitIdle();
    QCOMPARE(panelText(window_.get(), 3), kWriteDone);
    QCOMPARE(origin(snMainData, nsRow), ValueOrigin::Stale);
    const QModelIndex ns = window_->grid(snMainData)->dashboardModel()->cellIndex(nsRow, 1);
    QCOMPARE(toolTipLines(ns.data(Qt::ToolTipRole)).value(1), valueStateWords(ValueOrigin::Stale));

    typeIntoCell(snMainData, 8, 1, QStringLiteral("12.5"));
    SeenBox changes;
    answerBox(QMessageBox::Ok, &changes);
    click("jvsbWriteSection");
    waitIdle();
    QCOMPARE(changes.text, QStringLiteral("Write 1 changed value(s) to tag %1?\r\nM: 12.34 -> 12.5").arg(kDemoUid));
    QCOMPARE(panelText(window_.get(), 3), kWriteDone);
    QCOMPARE(origin(snMainData, nsRow), ValueOrigin::Stale);
}

QTEST_MAIN(TestWindowSafety)
#include "test_window_safety.moc"
