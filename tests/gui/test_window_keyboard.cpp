// The window by keyboard alone, against the simulated reader: mnemonics, Tab out of a grid,
// the focus after a command, the menu bar's keys and their names in menus and tooltips.
#include "reader_window_test.h"

#include "app/window_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::gui;

class TestWindowKeyboard : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editThenWriteWithoutAMouse();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void focusStaysWhereTheOperatorWas();
    void menuEntriesFollowTheirButtons();
    void shortcutsAreNamed();

private:
    // A key as the keyboard gives it: to the window that has the focus, to its focus widget.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window_->windowHandle();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    void activateMain()
    {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // Tab until name has the focus; false when it is not reached within limit presses.
    bool tabTo(const char* name, int limit = 30)
    {
        for (int i = 0; i < limit; ++i) {
            if (window_->focusWidget() && window_->focusWidget()->objectName() == QLatin1String(name))
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }
    QString focusName() const { return window_->focusWidget() ? window_->focusWidget()->objectName() : QString(); }
    // Answers the next box by its default button, with Enter.
    void answerBoxByKey()
    {
        whenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    }
};

void TestWindowKeyboard::initTestCase()
{
    setUpSettings();
}

void TestWindowKeyboard::init()
{
    QVERIFY2(reader_.startWithTag(demoTag()), qPrintable(reader_.errorText()));
    openWindow({reader_.portPath()});
    activateMain();
}

void TestWindowKeyboard::cleanup()
{
    closeAll();
}

// Connect, identify, expert mode, edit N in the grid, leave the grid with Tab and write it:
// every step by a key.
void TestWindowKeyboard::editThenWriteWithoutAMouse()
{
    // CONNECT, Space, Tab, Space: the second Space identifies the tag.
    QVERIFY2(tabTo("btnDisConnect"), qPrintable(focusName()));
    press(Qt::Key_Space);
    QTRY_COMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    waitIdle();
    // The focus came back to the button that was pressed: Tab goes on from there.
    QCOMPARE(focusName(), QStringLiteral("btnDisConnect"));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("btnReadUID"));
    // While the box says the tag was identified, the status bar already names it.
    QString tagPanel;
    whenShown<QMessageBox>([this, &tagPanel](QMessageBox* box) {
        tagPanel = panelText(window_.get(), 2);
        QTest::keyClick(box, Qt::Key_Return);
    });
    press(Qt::Key_Space);
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kDemoUid);
    QCOMPARE(tagPanel, QStringLiteral("TAG UID: %1").arg(kDemoUid));
    activateMain();

    whenShown<PasswordDialog>([](PasswordDialog* dialog) {
        QTest::keyClicks(dialog->focusWidget(), kReaderTestPassword);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    press(Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(window_->expertMode());
    activateMain();

    QVERIFY2(tabTo("jvsgMainData"), qPrintable(focusName()));
    DashboardGrid* grid = window_->grid(snMainData);
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), grid->dashboardModel()->cellIndex(1, 1));
    press(Qt::Key_F2);
    QVERIFY(grid->editorOpen());
    press(Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("Keyboard GX40"))
        QTest::keyClick(QGuiApplication::focusWindow(), c.toLatin1());
    press(Qt::Key_Return);
    QTRY_COMPARE(cell(snMainData, 1, 1), QStringLiteral("Keyboard GX40"));
    press(Qt::Key_Tab);
    QVERIFY2(!grid->isAncestorOf(window_->focusWidget()) && window_->focusWidget() != grid, qPrintable(focusName()));
    QCOMPARE(origin(snMainData, 1), ValueOrigin::Edited);

    QVERIFY2(tabTo("jvsbWriteParameter"), qPrintable(focusName()));
    press(Qt::Key_Space);
    waitIdle();
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE: a reading is recommended to check data consistency"));
    QCOMPARE(focusName(), QStringLiteral("jvsbWriteParameter"));
    const auto tag = reader_.savedTag();
    QVERIFY2(tag, qPrintable(reader_.errorText()));
    const auto name = tag->read(1, 1, 0, 20);
    QVERIFY(name);
    QVERIFY2(name->startsWith("Keyboard GX40"), name->constData());
}

void TestWindowKeyboard::tabLeavesTheGrid_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("backward");
    QTest::newRow("Tab") << false << false;
    QTest::newRow("Shift+Tab") << false << true;
    QTest::newRow("Tab in the cell editor") << true << false;
    QTest::newRow("Shift+Tab in the cell editor") << true << true;
}

// Tab and Shift+Tab leave the grid, with or without an open editor; the arrow keys stay in
// it; Ctrl+Tab shows the next section.
void TestWindowKeyboard::tabLeavesTheGrid()
{
    QFETCH(bool, editing);
    QFETCH(bool, backward);
    connectAndIdentify();
    unlockExpertMode();
    DashboardGrid* grid = window_->grid(snMainData);
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    press(Qt::Key_Down);
    QCOMPARE(grid->currentIndex(), grid->dashboardModel()->cellIndex(3, 1));
    if (editing) {
        press(Qt::Key_F2);
        QVERIFY(grid->editorOpen());
    }
    press(backward ? Qt::Key_Backtab : Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(!grid->editorOpen());
    QWidget* now = window_->focusWidget();
    QVERIFY2(now && now != grid && !grid->isAncestorOf(now), qPrintable(focusName()));

    grid->setFocus();
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(child<QTabWidget>(window_.get(), "jvpcGridHost")->currentIndex(), int(snMassProperties));
}

// A command disables the button that started it; when it ends the focus is back there, unless
// the operator moved it meanwhile.
void TestWindowKeyboard::focusStaysWhereTheOperatorWas()
{
    connectAndIdentify();
    // The desktop gives the window the focus back after the box; here the test does.
    activateMain();
    auto* readAll = child<QPushButton>(window_.get(), "jvsbReadAllSections");
    readAll->setFocus();
    press(Qt::Key_F5);
    QVERIFY(window_->commandRunning());
    QVERIFY(!readAll->isEnabled());
    waitIdle();
    QCOMPARE(window_->focusWidget(), readAll);

    readAll->setFocus();
    press(Qt::Key_Space);
    QVERIFY(window_->commandRunning());
    auto* exportButton = child<QPushButton>(window_.get(), "btnXMLWrite");
    exportButton->setFocus();
    waitIdle();
    QCOMPARE(window_->focusWidget(), exportButton);
}

// A menu entry is usable exactly when its button is, and presses it.
void TestWindowKeyboard::menuEntriesFollowTheirButtons()
{
    auto* readAction = window_->findChild<QAction*>(QStringLiteral("actjvsbReadAllSections"));
    auto* identify = window_->findChild<QAction*>(QStringLiteral("actbtnReadUID"));
    QVERIFY(readAction && identify);
    QVERIFY(!readAction->isEnabled());
    QVERIFY(!identify->isEnabled());
    press(Qt::Key_F6);
    QVERIFY(!window_->commandRunning());

    click("btnDisConnect");
    waitIdle();
    QVERIFY(identify->isEnabled());
    answerBox(QMessageBox::Ok);
    press(Qt::Key_F6);
    QVERIFY(window_->commandRunning());
    waitIdle();
    QCOMPARE(window_->tag().tagUIdStr, kDemoUid);
    activateMain();
    QVERIFY(readAction->isEnabled());
    press(Qt::Key_F5);
    waitIdle();
    QCOMPARE(cell(snMainData, 8, 1), QStringLiteral("18.75"));
    // A disabled button's entry does nothing, whatever presses it.
    click("btnDisConnect");
    waitIdle();
    QVERIFY(!readAction->isEnabled());
    readAction->trigger();
    QVERIFY(!window_->commandRunning());
}

// Every shortcut is named in its menu and in its button's tooltip, and Help lists them; every
// command button has a mnemonic of its own.
void TestWindowKeyboard::shortcutsAreNamed()
{
    const QList<std::tuple<const char*, QKeySequence>> keys = {
        {"btnXMLRead", QKeySequence::Open},          {"btnXMLWrite", QKeySequence::Save},
        {"jvsbReadAllSections", QKeySequence(Qt::Key_F5)}, {"jvsbReadSection", QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {"jvsbReadParameter", QKeySequence(Qt::CTRL | Qt::Key_F5)}, {"btnReadUID", QKeySequence(Qt::Key_F6)},
    };
    for (const auto& [name, key] : keys) {
        auto* action = window_->findChild<QAction*>(QStringLiteral("act") + QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->shortcut(), key);
        QVERIFY2(child(window_.get(), name)->toolTip().contains(key.toString(QKeySequence::NativeText)), name);
    }
    auto* console = window_->findChild<QAction*>(QStringLiteral("actConsole"));
    QVERIFY(console && console->text().endsWith(QStringLiteral("\tCtrl+Alt+T")));

    QStringList menus;
    for (QAction* menu : window_->menuBar()->actions())
        menus.append(withoutMnemonic(menu->text()));
    QCOMPARE(menus, (QStringList{"File", "Tag", "View", "Help"}));

    // Mnemonics: one letter per command, none taken twice, none a menu's.
    QSet<QChar> letters{QChar('f'), QChar('t'), QChar('v'), QChar('h')};
    for (QPushButton* button : window_->findChildren<QPushButton*>()) {
        const QString text = button->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0)
            continue;
        const QChar letter = text.at(at + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(text));
        letters.insert(letter);
    }
    for (const char* name : {"btnDisConnect", "btnReadUID", "btnEnableExpert", "btnXMLRead", "btnXMLWrite",
                             "btnHistory", "btnStation", "btnClearParCont", "btnClearSectCont", "btnClearFullCont",
                             "jvsbReadParameter", "jvsbReadSection", "jvsbReadAllSections", "jvsbWriteParameter",
                             "jvsbWriteSection", "jvsbWriteAllSections"})
        QVERIFY2(child<QPushButton>(window_.get(), name)->text().contains(QLatin1Char('&')), name);

    SeenBox shown;
    whenShown<QMessageBox>([&shown](QMessageBox* box) {
        shown = describeBox(box);
        shown.text += QLatin1Char('\n') + box->informativeText();
        QTest::keyClick(box, Qt::Key_Return);
    });
    press(Qt::Key_F1);
    QVERIFY(shown.text.contains(QStringLiteral("F5\tRead all sections")));
    // A mnemonic presses its button (after the button's short animation).
    activateMain();
    press(Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
    waitIdle();
    QVERIFY(shown.text.contains(QStringLiteral("Ctrl+Alt+T\tConsole")));
}

QTEST_MAIN(TestWindowKeyboard)
#include "test_window_keyboard.moc"
