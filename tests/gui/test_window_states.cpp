// What the window shows at a glance: the state of each value (read or written, pending,
// could not be read, refused by its check) as it changes by editing, reading and writing
// against the simulated reader; the part-life gauge; the layout at the sizes operators use.
#include "reader_window_test.h"

#include "app/part_life_gauge.h"
#include "app/value_state.h"

#include <QAbstractButton>
#include <QBrush>
#include <QComboBox>
#include <QIcon>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::gui;

namespace {

// Row 4 of MAIN DATA holds ID, 0 to 255.
constexpr int kIdRow = 4;
const QString kRefusedWords = QStringLiteral("Refused by its check: this value is not written");
const QString kIdRangeMessage = QStringLiteral("Value out of range (inserted: 999, range: [0,255])");

// How the operator ends or starts an edit of the ID cell, which holds "42" read from the tag.
enum class EditAction {
    TypeAndEnter,        // types 12, Enter
    RefusedByEnter,      // types 999, Enter: the check gives the old text back
    RefusedLeftByClick,  // types 999, clicks another cell: the text stays, refused
    RefusedThenAccepted, // leaves 999 refused, then edits it to 12 with Enter
    TypeAndEscape,       // types 12, Escape
    F2ThenEnter,         // F2 opens the editor on the text, its last digit becomes 1, Enter
    TypingStartsAnEdit,  // typing 7 on the cell opens the editor on it, Enter
};

} // namespace

Q_DECLARE_METATYPE(EditAction)
Q_DECLARE_METATYPE(korvane::ValueOrigin)

class TestWindowStates : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void marksFollowTheOrigin_data();
    void marksFollowTheOrigin();
    void editingStates_data();
    void editingStates();
    void tabEndsTheEditAndLeavesTheGrid();
    void readAndWriteStates();
    void partLifeGauge_data();
    void partLifeGauge();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    void openUnlocked();
    QModelIndex valueIndex(int section, int row, int column = 1) const
    {
        return window_->grid(section)->model()->index(row - 1, column);
    }
    // Types text into the open editor of the cell, replacing what it shows.
    void typeOver(DashboardGrid* grid, const QString& text)
    {
        grid->cellEditor()->selectAll();
        QTest::keyClicks(grid->cellEditor(), text);
    }
};

void TestWindowStates::initTestCase()
{
    setUpSettings();
}

void TestWindowStates::cleanup()
{
    closeAll();
}

void TestWindowStates::openUnlocked()
{
    openWindow({});
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    unlockExpertMode();
}

void TestWindowStates::marksFollowTheOrigin_data()
{
    QTest::addColumn<ValueOrigin>("origin");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("tinted");
    QTest::addColumn<QString>("words");
    QTest::newRow("nothing yet") << ValueOrigin::None << false << false << QString();
    QTest::newRow("read") << ValueOrigin::Read << true << false << QStringLiteral("Read from the tag");
    QTest::newRow("written") << ValueOrigin::Written << true << false
                             << QStringLiteral("Written to the tag and acknowledged");
    QTest::newRow("edited") << ValueOrigin::Edited << true << false
                            << QStringLiteral("Pending: edited since the last read or write, not on the tag yet");
    QTest::newRow("imported") << ValueOrigin::Imported << true << false
                              << QStringLiteral("Pending: imported from a file since the last read or write, not on "
                                                "the tag yet");
    QTest::newRow("cleared") << ValueOrigin::Cleared << true << false
                             << QStringLiteral("Pending: cleared since the last read or write, not on the tag yet");
    QTest::newRow("could not be read") << ValueOrigin::ReadFailed << true << true
                                       << QStringLiteral("Could not be read from the tag: this value is unknown");
    QTest::newRow("refused") << ValueOrigin::Refused << true << true << kRefusedWords;
    QTest::newRow("stale") << ValueOrigin::Stale << true << false
                           << QStringLiteral("Unknown until read: the tag may hold another value since it was read "
                                             "or written");
    QTest::newRow("may be incomplete") << ValueOrigin::MayBeIncomplete << true << false
                                       << QStringLiteral("May be on the tag: read it. Its write was cut short, the tag "
                                                         "may hold all, part or none of it");
}

// Every value cell of a row shows the row's state: a mark in the first value cell, a tint
// where something is wrong, the words and the value whole in the tooltip.
void TestWindowStates::marksFollowTheOrigin()
{
    QFETCH(ValueOrigin, origin);
    QFETCH(bool, marked);
    QFETCH(bool, tinted);
    QFETCH(QString, words);
    openWindow({});
    const QString longCode = QStringLiteral("A-VERY-LONG-CODE-20C");
    window_->windowOperator().cellTextChanged(snPartList, 7, 1, longCode);
    window_->windowOperator().valueOriginChanged(snPartList, 7, origin);
    for (int column = 1; column <= 3; ++column) {
        const QModelIndex cell = valueIndex(snPartList, 7, column);
        const bool hasMark = !cell.data(Qt::DecorationRole).value<QIcon>().isNull();
        QCOMPARE(hasMark, marked && column == 1);
        QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), tinted);
        // The value whole first, then the state in words.
        const QStringList tip = toolTipLines(cell.data(Qt::ToolTipRole));
        const QStringList value = column == 1 ? QStringList{longCode} : QStringList{};
        QCOMPARE(tip.mid(0, value.size()), value);
        QCOMPARE(tip.value(value.size()), words);
    }
    // The item column is no value: no mark, the button colour of a fixed column.
    QVERIFY(valueIndex(snPartList, 7, 0).data(Qt::DecorationRole).isNull());
    // The legend names the six marked states beside the tabs, a mark and a word each.
    QCOMPARE(child(window_.get(), "lblValueStates")->findChildren<QLabel*>().size(), 12);
}

void TestWindowStates::editingStates_data()
{
    QTest::addColumn<EditAction>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ValueOrigin>("expectedOrigin");
    QTest::addColumn<QString>("panel");
    QTest::newRow("typed, Enter") << EditAction::TypeAndEnter << "12" << ValueOrigin::Edited << QString();
    QTest::newRow("refused by Enter") << EditAction::RefusedByEnter << "42" << ValueOrigin::Read << kIdRangeMessage;
    QTest::newRow("refused, left by a click") << EditAction::RefusedLeftByClick << "999" << ValueOrigin::Refused
                                              << kIdRangeMessage;
    QTest::newRow("refused, then accepted") << EditAction::RefusedThenAccepted << "12" << ValueOrigin::Edited
                                            << QString();
    QTest::newRow("typed, Escape") << EditAction::TypeAndEscape << "42" << ValueOrigin::Read << "stale";
    QTest::newRow("F2") << EditAction::F2ThenEnter << "41" << ValueOrigin::Edited << QString();
    QTest::newRow("typing") << EditAction::TypingStartsAnEdit << "7" << ValueOrigin::Edited << QString();
}

void TestWindowStates::editingStates()
{
    QFETCH(EditAction, action);
    QFETCH(QString, text);
    QFETCH(ValueOrigin, expectedOrigin);
    QFETCH(QString, panel);
    openUnlocked();
    auto* grid = window_->grid(snMainData);
    window_->windowOperator().cellTextChanged(snMainData, kIdRow, 1, QStringLiteral("42"));
    window_->windowOperator().valueOriginChanged(snMainData, kIdRow, ValueOrigin::Read);
    window_->windowOperator().setStatusText(spOutcome, QStringLiteral("stale"));
    const auto leaveByClick = [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(grid, kIdRow + 2, 1).center());
    };
    switch (action) {
    case EditAction::TypeAndEnter:
    case EditAction::RefusedByEnter:
    case EditAction::TypeAndEscape:
        doubleClickCell(grid, kIdRow, 1);
        typeOver(grid, action == EditAction::RefusedByEnter ? QStringLiteral("999") : QStringLiteral("12"));
        QTest::keyClick(grid->cellEditor(), action == EditAction::TypeAndEscape ? Qt::Key_Escape : Qt::Key_Return);
        break;
    case EditAction::RefusedLeftByClick:
    case EditAction::RefusedThenAccepted:
        doubleClickCell(grid, kIdRow, 1);
        typeOver(grid, QStringLiteral("999"));
        leaveByClick();
        if (action == EditAction::RefusedLeftByClick)
            break;
        QCOMPARE(origin(snMainData, kIdRow), ValueOrigin::Refused);
        doubleClickCell(grid, kIdRow, 1);
        typeOver(grid, QStringLiteral("12"));
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        break;
    case EditAction::F2ThenEnter:
    case EditAction::TypingStartsAnEdit:
        grid->setCurrentCell(kIdRow, 1);
        grid->setFocus();
        if (action == EditAction::F2ThenEnter) {
            QTest::keyClick(grid, Qt::Key_F2);
            QVERIFY(grid->editorOpen());
            QCOMPARE(grid->cellEditor()->text(), QStringLiteral("42"));
            grid->cellEditor()->end(false);
            QTest::keyClick(grid->cellEditor(), Qt::Key_Backspace);
            QTest::keyClick(grid->cellEditor(), Qt::Key_1);
        } else {
            QTest::keyClick(grid, Qt::Key_7);
            QVERIFY(grid->editorOpen());
        }
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        break;
    }
    QCOMPARE(cell(snMainData, kIdRow, 1), text);
    QCOMPARE(origin(snMainData, kIdRow), expectedOrigin);
    QCOMPARE(panelText(window_.get(), 3), panel);
    const QModelIndex value = valueIndex(snMainData, kIdRow);
    QCOMPARE(value.data(Qt::BackgroundRole).isValid(), expectedOrigin == ValueOrigin::Refused);
    QVERIFY(!value.data(Qt::DecorationRole).value<QIcon>().isNull());
    const QStringList tip = toolTipLines(value.data(Qt::ToolTipRole));
    QCOMPARE(tip.value(0), text);
    QCOMPARE(tip.value(1), valueStateWords(expectedOrigin));
    if (expectedOrigin == ValueOrigin::Refused)
        QCOMPARE(tip.value(2), kIdRangeMessage);
}

// Tab takes the edit to the next value cell with the checks of a double click: Escape there
// gives back that cell's own text.
// Tab ends an edit as leaving the cell does (the text stays, checked) and leaves the grid;
// Shift+Tab comes back to the same cell, the arrow keys move to the next one.
void TestWindowStates::tabEndsTheEditAndLeavesTheGrid()
{
    openUnlocked();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    auto* parts = window_->grid(snPartList);
    window_->windowOperator().cellTextChanged(snPartList, 5, 2, QStringLiteral("2"));
    doubleClickCell(parts, 5, 1);
    QTest::keyClicks(parts->cellEditor(), QStringLiteral("P-5"));
    QTest::keyClick(parts->cellEditor(), Qt::Key_Tab);
    QTRY_VERIFY(!parts->editorOpen());
    QVERIFY(window_->focusWidget() != parts);
    QCOMPARE(cell(snPartList, 5, 1), QStringLiteral("P-5"));
    QTest::keyClick(window_->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(window_->focusWidget(), parts);
    QTest::keyClick(parts, Qt::Key_Right);
    QCOMPARE(parts->currentIndex().column(), 2);
    QTest::keyClick(parts, Qt::Key_F2);
    QVERIFY(parts->editorOpen());
    typeOver(parts, QStringLiteral("3"));
    QTest::keyClick(parts->cellEditor(), Qt::Key_Escape);
    QCOMPARE(cell(snPartList, 5, 1), QStringLiteral("P-5"));
    QCOMPARE(cell(snPartList, 5, 2), QStringLiteral("2"));
}

// Against the reader: a read marks every value read; a write marks what it wrote and
// acknowledged, and names a refused value instead of writing it, without "DONE".
void TestWindowStates::readAndWriteStates()
{
    QVERIFY2(reader_.startWithTag(demoTag()), qPrintable(reader_.errorText()));
    openWindow({reader_.portPath()});
    connectAndIdentify();
    unlockExpertMode();
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snMainData);
    click("jvsbReadSection");
    waitIdle();
    for (int row = 1; row <= 13; ++row)
        QCOMPARE(origin(snMainData, row), ValueOrigin::Read);

    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 1, 1);
    typeOver(grid, QStringLiteral("Shaft-2"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    doubleClickCell(grid, 8, 1);
    typeOver(grid, QStringLiteral("700"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(grid, 10, 1).center());
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Edited);
    QCOMPARE(origin(snMainData, 8), ValueOrigin::Refused);

    // The counters' questions are answered Cancel: they keep their value on the tag.
    QList<SeenBox> seen;
    QTimer answers;
    connect(&answers, &QTimer::timeout, this, [&seen] {
        if (QMessageBox* box = shownWindow<QMessageBox>()) {
            seen.append(describeBox(box));
            box->button(box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok)->click();
        }
    });
    answers.start(5);
    click("jvsbWriteSection");
    waitIdle();
    QTRY_COMPARE(seen.size(), 3);
    answers.stop();
    QCOMPARE(seen[0].text, QStringLiteral("Parameter of type COUNTER can only be set to ZERO\r\n"
                                          "Do you want to reset the parameter ?\r\nCL (Working cycles)"));
    QCOMPARE(seen[1].text, QStringLiteral("Parameter of type COUNTER can only be set to ZERO\r\n"
                                          "Do you want to reset the parameter ?\r\nNS (Writing cycles)"));
    QCOMPARE(seen[2].text, QStringLiteral("1 value was not written: M"));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("1 value was not written: M"));
    QTRY_VERIFY(child<QPlainTextEdit>(window_.get(), "mConsole")->toPlainText().contains(
        QStringLiteral("NOT WRITTEN: M was refused by its check")));
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Written);
    QCOMPARE(origin(snMainData, 8), ValueOrigin::Refused);
    QCOMPARE(origin(snMainData, 6), ValueOrigin::Read);
    QCOMPARE(toolTipLines(valueIndex(snMainData, 1).data(Qt::ToolTipRole)).value(1),
             QStringLiteral("Written to the tag and acknowledged"));
    const auto tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    QCOMPARE(tag->read(1, 1, 156, 2), demoTag().read(1, 1, 156, 2));
    QCOMPARE(tag->read(1, 1, 0, 7), std::optional<QByteArray>("Shaft-2"));
}

void TestWindowStates::partLifeGauge_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<ValueOrigin>("targetOrigin");
    QTest::addColumn<QString>("working");
    QTest::addColumn<ValueOrigin>("workingOrigin");
    QTest::addColumn<QString>("percent");
    QTest::newRow("read") << "2000000" << ValueOrigin::Read << "153872" << ValueOrigin::Read << "7.7 %";
    QTest::newRow("beyond the target") << "2000" << ValueOrigin::Edited << "2500" << ValueOrigin::Read << "125.0 %";
    QTest::newRow("at the target") << "2000" << ValueOrigin::Imported << "2000" << ValueOrigin::Imported << "100.0 %";
    QTest::newRow("no target") << "" << ValueOrigin::None << "10" << ValueOrigin::Read << "-";
    QTest::newRow("target 0") << "0" << ValueOrigin::Read << "10" << ValueOrigin::Read << "-";
    QTest::newRow("working cycles not a number") << "2000" << ValueOrigin::Read << "abc" << ValueOrigin::Imported << "-";
    QTest::newRow("target could not be read") << "" << ValueOrigin::ReadFailed << "10" << ValueOrigin::Read << "-";
    QTest::newRow("target refused") << "16000001" << ValueOrigin::Refused << "10" << ValueOrigin::Read << "-";
}

// The gauge takes CL and CT from the MAIN DATA cells, and makes up nothing.
void TestWindowStates::partLifeGauge()
{
    QFETCH(QString, target);
    QFETCH(ValueOrigin, targetOrigin);
    QFETCH(QString, working);
    QFETCH(ValueOrigin, workingOrigin);
    QFETCH(QString, percent);
    openWindow({});
    auto* gauge = child<PartLifeGauge>(window_.get(), "gaugePartLife");
    QCOMPARE(gauge->percentText(), QStringLiteral("-"));
    QVERIFY(gauge->isVisible());
    // CT is row 5, CL row 6.
    window_->windowOperator().cellTextChanged(snMainData, 5, 1, target);
    window_->windowOperator().valueOriginChanged(snMainData, 5, targetOrigin);
    window_->windowOperator().cellTextChanged(snMainData, 6, 1, working);
    window_->windowOperator().valueOriginChanged(snMainData, 6, workingOrigin);
    QCOMPARE(gauge->percentText(), percent);
    QCOMPARE(gauge->toolTip().contains(percent), percent != QLatin1String("-"));
}

void TestWindowStates::fitsTheScreen_data()
{
    QTest::addColumn<QSize>("size");
    // 1280 x 800 at 125 % gives the window 1024 x 640 device-independent pixels.
    QTest::newRow("1280x800 at 125 %") << QSize(1024, 640);
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// Every command is on the window, whole, with the output panel shown; the value column shows
// a usual value whole and is the widest column.
void TestWindowStates::fitsTheScreen()
{
    QFETCH(QSize, size);
    openUnlocked();
    QTest::keyClick(window_->windowHandle(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    window_->resize(size);
    QTRY_COMPARE(window_->size(), size);
    const QRect area = window_->rect();
    for (QWidget* control : window_->findChildren<QWidget*>()) {
        const bool command = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control);
        if (!command || !control->isVisible() || control->objectName().isEmpty())
            continue;
        const QRect placed(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
        QVERIFY2(area.contains(placed), qPrintable(control->objectName()));
        QVERIFY2(control->width() >= control->minimumSizeHint().width(), qPrintable(control->objectName()));
    }
    auto* grid = window_->grid(snMainData);
    const int dateWidth = grid->fontMetrics().horizontalAdvance(QStringLiteral("12-03-2024_00-00-00 V. 03"));
    QVERIFY(grid->columnWidth(1) >= dateWidth + 24);
    for (int column : {0, 2, 3, 4})
        QVERIFY(grid->columnWidth(1) > grid->columnWidth(column));
}

QTEST_MAIN(TestWindowStates)
#include "test_window_states.moc"
