// The operator window without a reader: start state, output panel, expert mode, cell editing,
// clearing and the XML files, on real widgets.
#include "gui_support.h"

#include "app/password_dialog.h"
#include "access/expert_password.h"
#include "access/settings.h"

#include <QBrush>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

using namespace korvane;
using namespace korvane::gui;

namespace {

// The expert password initTestCase stores. The expertMode rows change one letter's case or add a
// trailing blank to show that only this exact text unlocks.
const QString kPassword = QStringLiteral("abcdef1234xyz");

// A dashboard file whose every value passes its check.
QByteArray validDashboardFile()
{
    // Builds a whole dashboard file in memory, one section at a time. Callers write it to disk and
    // import it. The values are chosen to pass every check: ID 42 lies within its 0 to 255 range.
    // importAndExport expects LastEdit and LastEditVersion to land together in main-data row 3 as
    // "12-07-2023_00-00-00 V. 05".
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneDashboard>\n"
        "<Header tagUid=\"\" generationVersion=\"\" generationDate=\"\"/>\n<MainData><Name>Shaft GX</Name>"
        "<Description>Output shaft</Description><LastEdit>12-07-2023_00-00-00</LastEdit>"
        "<LastEditVersion>V. 05</LastEditVersion><ID>42</ID><TargetCycle>2000000</TargetCycle>"
        "<WorkCycle>10</WorkCycle><WriteOperations>3</WriteOperations><Mass>18.75</Mass><DiX>420.0</DiX>"
        "<DiY>310.5</DiY><DiZ>265.0</DiZ><CreationDate>05-09-2022_00-00-00</CreationDate>"
        "<CreationVersion>V. 01</CreationVersion><Link>parts/GX/docs</Link></MainData>\n<MassProperties>");
    // Six mass codes at 1.5, then RJ1 to RJ3, give the nine mass-property rows that startState
    // counts. RJ3's -1.5708 is the value importAndExport finds in row 9 and in the exported file.
    for (const char* code : {"Jx", "Jy", "Jz", "Gx", "Gy", "Gz"})
        xml += QStringLiteral("<%1>1.5</%1>").arg(QLatin1String(code));
    xml += QStringLiteral("<RJ1>0.1234</RJ1><RJ2>0.0</RJ2><RJ3>-1.5708</RJ3></MassProperties>\n<GeometricProperties>");
    // Six geometric codes at 2.5, one for each of the six geometric-property rows.
    for (const char* code : {"DX", "DY", "DZ", "R1", "R2", "R3"})
        xml += QStringLiteral("<%1>2.5</%1>").arg(QLatin1String(code));
    xml += QStringLiteral("</GeometricProperties>\n<PartList>");
    // Forty entries D1 to D40 fill every part-list row. Entry n holds name P-n and quantity n, so
    // row 40 reads back as P-40. Edition A is the lowest edition editRefusals shows as valid.
    for (int n = 1; n <= 40; ++n)
        xml += QStringLiteral("<D%1><PartListName>P-%1</PartListName><Quantity>%1</Quantity><Edition>A</Edition></D%1>").arg(n);
    xml += QStringLiteral("</PartList>\n</KorvaneDashboard>\n");
    // Callers write these UTF-8 bytes straight into a .xml file.
    return xml.toUtf8();
}

// Answers the next file dialog with path (or cancels it) and remembers its title and filter.
void answerFileDialog(const QString& path, QString* title = nullptr, QStringList* filters = nullptr)
{
    // Registers the answer before the button click that opens the dialog. The lambda copies path,
    // and the two pointers must stay valid until the dialog appears. Callers keep them on their
    // stack across the click.
    whenShown<QFileDialog>([=](QFileDialog* dialog) {
        if (title)
            *title = dialog->windowTitle();
        if (filters)
            *filters = dialog->nameFilters();
        // An empty path stands for the operator pressing Cancel. Title and filters are still
        // recorded first.
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // The accept is queued, so it runs from the event loop once this callback has returned,
        // after the file has been selected.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// What the operator does to a row whose read had failed.
enum class RowAction { TypeAndEnter, TypeAndEscape, TypeRefused, ClearParameter, Import };

} // namespace

// Both types must be registered as metatypes before QTest::addColumn can hold them as data columns
// in readFailedMark_data.
Q_DECLARE_METATYPE(RowAction)
Q_DECLARE_METATYPE(korvane::ValueOrigin)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once. It calls init and cleanup around every test function and
    // every data row, so each row starts with a new window.
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    // Each _data function supplies the rows that the test of the same name fetches with QFETCH.
    void outputPanelToggle_data();
    void outputPanelToggle();
    void clearOutputs();
    void expertMode_data();
    void expertMode();
    void wrongPasswordAfterExpertModeKeepsTabsAndWrites();
    void expertButtonWithoutPasswordExplains();
    void editWithEnterAndEscape();
    void editRefusals();
    void leavingTheEditor();
    void clearCommands_data();
    void clearCommands();
    void importAndExport();
    void readFailedMark_data();
    void readFailedMark();

private:
    // Enables the expert button and answers the password dialog with kPassword. The window must
    // end up in expert mode and be active again.
    void unlockExpertMode();
    // Reads the dashboard model, not the widget. Dashboard rows count from 1, so row 1 is model
    // row 0 of the grid.
    QString cell(int section, int row, int column) const { return window_->dashboard().grid(section).text(row, column); }

    // Lives for the whole run. The XDG variables point into it, so settings and written data never
    // touch the user's own folders.
    QTemporaryDir config_;
    // Rebuilt by init and destroyed by cleanup for each test and each data row.
    std::unique_ptr<MainWindow> window_;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(config_.isValid());
    // These must be set before the password is stored, so that ExpertLock writes its settings into
    // the temporary folder.
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", config_.filePath(QStringLiteral("data")).toLocal8Bit());
    // Stores the expert password, with an empty first argument. Every expert-mode test relies on
    // this returning Accepted.
    QVERIFY(ExpertLock().setPassword({}, kPassword.toUtf8()) == PasswordOutcome::Accepted);
}

void TestMainWindow::init()
{
    // No ports are passed, so the port list starts with nothing selected, as startState checks.
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    // Key clicks on the window handle and editor focus checks need the window active, not just
    // exposed.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestMainWindow::cleanup()
{
    // Destroying the window drops expert mode, cell texts and status text, so no row sees another
    // row's state.
    window_.reset();
}

void TestMainWindow::unlockExpertMode()
{
    // The expert button starts disabled, as startState shows, so it is enabled directly before the
    // click.
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    // The answer is set up before the click because the modal dialog takes over until it closes.
    answerPassword(kPassword);
    child<QPushButton>(window_.get(), "btnEnableExpert")->click();
    QVERIFY(window_->expertMode());
    // No window manager gives the focus back after the dialog.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestMainWindow::startState()
{
    MainWindow* w = window_.get();
    QCOMPARE(w->windowTitle(), QStringLiteral("KORVANE RFID"));
    // Panels 0 to 3 hold the connection, the mode, the tag UID and the outcome text. The outcome
    // panel starts empty.
    QCOMPARE(panelText(w, 0), QStringLiteral("DISCONNECTED"));
    QCOMPARE(panelText(w, 1), QStringLiteral("USER MODE"));
    QCOMPARE(panelText(w, 2), QStringLiteral("TAG UID: ?"));
    QCOMPARE(panelText(w, 3), QString());
    // The tag panel is as wide as a whole UID needs in the desktop's font, not a fixed width.
    auto* tagPanel = child<QLabel>(w, "JvStatusBar1Panel2");
    // The label's font measures a 16-digit UID sample. The panel must fit it.
    QVERIFY(tagPanel->contentsRect().width() >=
            tagPanel->fontMetrics().horizontalAdvance(QStringLiteral("TAG UID: E00401508C3D2700")));

    // Each entry gives an object name, the caption without its mnemonic, and whether the button is
    // enabled with no reader. The reads and writes start off. XML, clear and CLEAR start on.
    const QList<std::tuple<const char*, const char*, bool>> buttons = {
        {"btnDisConnect", "CONNECT", false},           {"btnReadUID", "CHECK TAG PRESENCE", false},
        {"btnEnableExpert", "ENABLE EXPERT MODE", false}, {"btnXMLRead", "XML IMPORT", true},
        {"btnXMLWrite", "XML EXPORT", true},           {"btnClearParCont", "CLEAR PARAMETER CONTENT", true},
        {"btnClearSectCont", "CLEAR SECTION CONTENT", true}, {"btnClearFullCont", "CLEAR FULL CONTENT", true},
        {"btnPulisci", "CLEAR", true},                 {"jvsbReadParameter", "Read Parameter", false},
        {"jvsbReadSection", "Read Section", false},    {"jvsbReadAllSections", "Read ALL Sections", false},
        {"jvsbWriteParameter", "Write Parameter", false}, {"jvsbWriteSection", "Write Section", false},
        {"jvsbWriteAllSections", "Write ALL Sections", false},
    };
    for (const auto& [name, caption, enabled] : buttons) {
        auto* button = child<QPushButton>(w, name);
        QCOMPARE(withoutMnemonic(button->text()), QLatin1String(caption));
        // isEnabledTo(w) checks only the widgets between the button and the window. A button is
        // therefore judged by its own state and its panel's, not by whether the window is shown.
        QVERIFY2(button->isEnabledTo(w) == enabled, name);
    }
    // The button panel itself is enabled, so the read and write buttons are disabled one by one.
    QVERIFY(child(w, "pGridButtons")->isEnabled());
    auto* ports = child<QComboBox>(w, "cbComPort");
    QVERIFY(!ports->isEditable());
    // An index of -1 means no port is selected.
    QCOMPARE(ports->currentIndex(), -1);

    auto* tabs = child<QTabWidget>(w, "jvpcGridHost");
    QCOMPARE(tabs->currentIndex(), int(snMainData));
    const QStringList captions{"MAIN DATA", "MASS PROPERTIES", "GEOMETRIC PROPERTIES", "PART LIST"};
    for (int page = 0; page < 4; ++page) {
        QCOMPARE(tabs->tabText(page), captions[page]);
        // In user mode only the MAIN DATA tab is visible. expertMode shows that the other three
        // appear once expert mode is unlocked.
        QCOMPARE(tabs->isTabVisible(page), page == 0);
    }
    // The row counts 13, 9, 6 and 40 match the sections that validDashboardFile fills.
    const QList<std::pair<const char*, int>> grids = {
        {"jvsgMainData", 13}, {"jvsgMassProp", 9}, {"jvsgGeomProp", 6}, {"jvsgPartList", 40}};
    for (const auto& [name, rows] : grids)
        QCOMPARE(child<DashboardGrid>(w, name)->model()->rowCount(), rows);
    auto* mainData = child<DashboardGrid>(w, "jvsgMainData");
    QCOMPARE(mainData->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Range/Format"));
    // Model row 12 is dashboard row 13, the last main-data row.
    QCOMPARE(mainData->model()->index(12, 0).data().toString(), QStringLiteral("Link"));
    for (int row = 1; row <= 13; ++row)
        QCOMPARE(cell(snMainData, row, 1), QString());
    const Grid& parts = w->dashboard().grid(snPartList);
    // Part-list items are labelled from D1 in row 1 to D40 in row 40.
    QCOMPARE(parts.text(1, 0), QStringLiteral("D1"));
    QCOMPARE(parts.text(40, 0), QStringLiteral("D40"));
    // Columns 1 to 3 of the part list carry the tags 28, 29 and 30. Column 0, the item label, is
    // left out of the check.
    QCOMPARE(parts.columnTags.mid(1, 3), (QVector<int>{28, 29, 30}));

    // The output panel and its splitter stay hidden until Ctrl+Alt+T.
    QVERIFY(!child(w, "pBottom")->isVisible());
    QVERIFY(!child(w, "Splitter1")->isVisible());
    QCOMPARE(child<QProgressBar>(w, "ProgressBar1")->value(), 0);
}

void TestMainWindow::outputPanelToggle_data()
{
    // Modifiers travel as an int, because the flags type has no data column of its own.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toggles");
    // Only Ctrl+Alt exactly toggles. An extra Shift, or a missing Ctrl or Alt, leaves the panel
    // hidden.
    QTest::newRow("Ctrl+Alt+T") << int(Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Ctrl+Alt+Shift+T") << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+T") << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+T") << int(Qt::AltModifier) << false;
}

void TestMainWindow::outputPanelToggle()
{
    QFETCH(int, modifiers);
    QFETCH(bool, toggles);
    // Whichever control has the focus, the window sees the key.
    child(window_.get(), "jvsgMainData")->setFocus();
    QWindow* handle = window_->windowHandle();
    // The key goes to the window handle, so it is delivered to whichever widget has the focus.
    QTest::keyClick(handle, Qt::Key_T, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(child(window_.get(), "pBottom")->isVisible(), toggles);
    QCOMPARE(child(window_.get(), "Splitter1")->isVisible(), toggles);
    child(window_.get(), "cbComPort")->setFocus();
    // A second press from another control hides the panel again. Rows that never showed it stay
    // hidden, so every row ends hidden.
    QTest::keyClick(handle, Qt::Key_T, Qt::KeyboardModifiers(modifiers));
    QVERIFY(!child(window_.get(), "pBottom")->isVisible());
    QVERIFY(!child(window_.get(), "Splitter1")->isVisible());
}

void TestMainWindow::clearOutputs()
{
    window_->windowOperator().appendConsole(QStringLiteral("first line\r\nsecond line"));
    // The literal is split so that the hex escapes stop at one byte each and do not absorb the
    // letters or digits that follow.
    window_->windowOperator().appendConsole(QStringLiteral("data string: \x01" "FF\x02" "18\x03\t\r"));
    window_->windowOperator().setViewerText(QStringLiteral("<KorvaneDashboard/>"));
    window_->windowOperator().setProgress(50);
    window_->windowOperator().setStatusText(spOutcome, QStringLiteral("DONE"));
    window_->windowOperator().cellTextChanged(snMainData, 1, 1, QStringLiteral("Shaft"));
    auto* console = child<QPlainTextEdit>(window_.get(), "mConsole");
    // QTRY_COMPARE processes events until the console matches. CR LF becomes one line break, and
    // control characters show as bracketed names.
    QTRY_COMPARE(console->toPlainText(),
                 QStringLiteral("first line\nsecond line\ndata string: <SOH>FF<STX>18<ETX><HT><CR>"));

    // CLEAR empties the console, the viewer and the progress bar. It leaves panel 3 and the
    // dashboard cells as they were.
    child<QPushButton>(window_.get(), "btnPulisci")->click();
    QCOMPARE(console->toPlainText(), QString());
    QCOMPARE(child<QPlainTextEdit>(window_.get(), "mViewer")->toPlainText(), QString());
    QCOMPARE(child<QProgressBar>(window_.get(), "ProgressBar1")->value(), 0);
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("DONE"));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Shaft"));
}

void TestMainWindow::expertMode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("message");
    const QString wrong = QStringLiteral("Wrong password: expert mode is not enabled.");
    // Only the exact password unlocks. A case change, a trailing blank and an empty entry all get
    // the refusal text.
    QTest::newRow("right password") << kPassword << true << true << QString();
    QTest::newRow("one letter in the other case") << QStringLiteral("Abcdef1234xyz") << true << false << wrong;
    QTest::newRow("trailing blank") << kPassword + QLatin1Char(' ') << true << false << wrong;
    QTest::newRow("empty") << QString() << true << false << wrong;
    // Cancel gives no refusal message, even when the right password was typed.
    QTest::newRow("cancelled after the right password") << kPassword << false << false << QString();
}

void TestMainWindow::expertMode()
{
    QFETCH(QString, typed);
    QFETCH(bool, pressOk);
    QFETCH(bool, unlocked);
    QFETCH(QString, message);
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    QString title;
    bool titleFits = false;
    QString refusal;
    bool startedEmpty = false;
    bool passwordHasFocus = false;
    bool masked = false;
    // The dialog is modal, so this callback runs during the click below. Results are copied into
    // locals and checked once the click returns.
    whenShown<PasswordDialog>([&](PasswordDialog* dialog) {
        title = dialog->windowTitle();
        // The frame shows the title whole: bold, beside an icon and three frame buttons.
        QFont bold = dialog->font();
        bold.setBold(true);
        // The 120 pixels allow for the icon and the three frame buttons. A 300-pixel bold title
        // needs a dialog at least 420 pixels wide.
        titleFits = dialog->width() >= QFontMetrics(bold).horizontalAdvance(title) + 120;
        auto* edit = child<QLineEdit>(dialog, "Password");
        startedEmpty = edit->text().isEmpty();
        passwordHasFocus = dialog->focusWidget() == edit;
        masked = edit->echoMode() == QLineEdit::Password && child<QLabel>(dialog, "Label1")->text() == "Enter password:" &&
                 child<QPushButton>(dialog, "OKBtn")->isDefault();
        QTest::keyClicks(edit, typed);
        // Presses OK or Cancel as the row says, and captures any refusal message.
        pressPasswordButton(dialog, pressOk, &refusal);
    });
    child<QPushButton>(window_.get(), "btnEnableExpert")->click();

    QCOMPARE(title, QStringLiteral("Enter Expert Mode Password"));
    QVERIFY(titleFits);
    QCOMPARE(refusal, message);
    QVERIFY(startedEmpty);
    QVERIFY(passwordHasFocus);
    QVERIFY(masked);
    QCOMPARE(window_->expertMode(), unlocked);
    QCOMPARE(panelText(window_.get(), 1), unlocked ? QStringLiteral("EXPERT MODE") : QStringLiteral("USER MODE"));
    auto* tabs = child<QTabWidget>(window_.get(), "jvpcGridHost");
    // Pages 1 to 3 are shown only when expert mode is unlocked. Even then the current page stays
    // MAIN DATA.
    for (int page = 1; page < 4; ++page)
        QCOMPARE(tabs->isTabVisible(page), unlocked);
    QCOMPARE(tabs->currentIndex(), int(snMainData));
    // Once unlocked, the expert button is disabled, so a second unlock needs it enabled again.
    QCOMPARE(child(window_.get(), "btnEnableExpert")->isEnabled(), !unlocked);
    for (const char* name : {"jvsbWriteParameter", "jvsbWriteSection", "jvsbWriteAllSections"})
        QCOMPARE(child(window_.get(), name)->isEnabledTo(child(window_.get(), "pGridButtons")), unlocked);
}

void TestMainWindow::wrongPasswordAfterExpertModeKeepsTabsAndWrites()
{
    unlockExpertMode();
    // Unlocking disabled the button, so it is enabled again to try a second password.
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    QString refusal;
    answerPassword(QStringLiteral("wrong"), true, &refusal);
    child<QPushButton>(window_.get(), "btnEnableExpert")->click();
    QVERIFY(!refusal.isEmpty());
    // A wrong password turns expert mode off and shows USER MODE. This test fixes that the extra
    // tabs and the write buttons stay on. Editing, though, is refused.
    QVERIFY(!window_->expertMode());
    QCOMPARE(panelText(window_.get(), 1), QStringLiteral("USER MODE"));
    QVERIFY(child<QTabWidget>(window_.get(), "jvpcGridHost")->isTabVisible(snPartList));
    QVERIFY(child(window_.get(), "jvsbWriteSection")->isEnabledTo(child(window_.get(), "pGridButtons")));
    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 1, 1);
    QVERIFY(!grid->editorOpen());
}

void TestMainWindow::expertButtonWithoutPasswordExplains()
{
    const QString hash = openToolSettings().value(settings_keys::expertPasswordHash).toString();
    // With no stored hash there is no password to check against.
    openToolSettings().remove(settings_keys::expertPasswordHash);
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    SeenBox seen;
    answerBox(QMessageBox::Ok, &seen);
    child<QPushButton>(window_.get(), "btnEnableExpert")->click();
    // The hash is put back before any check, so a failing QCOMPARE, which returns early, cannot
    // leave later tests without a password.
    openToolSettings().setValue(settings_keys::expertPasswordHash, hash);
    QCOMPARE(seen.icon, QMessageBox::Information);
    // The information box must name the command line that sets a password.
    QVERIFY2(seen.text.contains(QStringLiteral("korvane-rfid --set-expert-password")), qPrintable(seen.text));
    QVERIFY(!window_->expertMode());
}

void TestMainWindow::editWithEnterAndEscape()
{
    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 1, 1);
    // In user mode a double click opens no editor and writes nothing to the outcome panel.
    QVERIFY2(!grid->editorOpen(), "user mode opens no editor");
    QCOMPARE(panelText(window_.get(), 3), QString());

    unlockExpertMode();
    // Sets "Old" as the cell's value before any editing, so the later reverts have a known target.
    window_->windowOperator().cellTextChanged(snMainData, 1, 1, QStringLiteral("Old"));
    doubleClickCell(grid, 1, 1);
    QVERIFY(grid->editorOpen());
    QLineEdit* editor = grid->cellEditor();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Shaft-1/B_2.5"));
    // The cell follows the editor while typing, before Enter.
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Shaft-1/B_2.5"));
    window_->windowOperator().setStatusText(spOutcome, QStringLiteral("stale"));
    QTest::keyClick(editor, Qt::Key_Return);
    // An accepted Enter clears a stale outcome text.
    QCOMPARE(panelText(window_.get(), 3), QString());
    QVERIFY2(grid->editorOpen(), "Enter keeps the editor open");
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Shaft-1/B_2.5"));

    QTest::keyClicks(editor, QStringLiteral(":"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The refused text "Shaft-1/B_2.5:" puts the reason in panel 3. Cell and editor go back to
    // "Old", the value held before the editor opened, not the text accepted a moment ago.
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("Format error: invalid char :"));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Old"));
    QCOMPARE(editor->text(), QStringLiteral("Old"));

    QTest::keyClicks(editor, QStringLiteral("er"));
    QTest::keyClick(editor, Qt::Key_Return);
    // "Older" is accepted by Enter, yet Escape still restores "Old" and closes the editor.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!grid->editorOpen());
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Old"));
}

void TestMainWindow::editRefusals()
{
    unlockExpertMode();
    auto* grid = window_->grid(snMainData);
    // Row 12 is read-only. A double click there opens nothing and names the parameter DC in panel
    // 3.
    doubleClickCell(grid, 12, 1);
    QVERIFY(!grid->editorOpen());
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("The parameter DC is a READ ONLY parameters"));
    doubleClickCell(grid, 3, 1);
    QVERIFY2(grid->editorOpen(), "DV is editable");
    // Only column 1 takes edits. The label, unit and range columns refuse them.
    for (int column : {0, 2, 3, 4}) {
        doubleClickCell(grid, 2, column);
        QVERIFY(!grid->editorOpen());
    }
    auto* parts = window_->grid(snPartList);
    // The part-list page must be current before its cells can be clicked.
    child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(snPartList);
    doubleClickCell(parts, 40, 0);
    QVERIFY2(!parts->editorOpen(), "the Item column is never editable");
    doubleClickCell(parts, 40, 3);
    QVERIFY(parts->editorOpen());
    QTest::keyClicks(parts->cellEditor(), QStringLiteral("BL"));
    QTest::keyClick(parts->cellEditor(), Qt::Key_Return);
    // The edition "BL" lies beyond BJ, so it is refused and the cell stays empty.
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("Invalid input: edition valid range from A to BJ (inserted: BL)"));
    QCOMPARE(cell(snPartList, 40, 3), QString());
}

void TestMainWindow::leavingTheEditor()
{
    unlockExpertMode();
    auto* grid = window_->grid(snMainData);
    // Focus to another control: the text is tested and refused.
    doubleClickCell(grid, 4, 1);
    // Row 4 is the ID, 0 to 255. "256" is one past the top.
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("256"));
    QVERIFY(grid->cellEditor()->hasFocus());
    child(window_.get(), "cbComPort")->setFocus();
    // Moving the focus away tests the text just as Enter does, and leaves the cell empty.
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("Value out of range (inserted: 256, range: [0,255])"));
    QCOMPARE(cell(snMainData, 4, 1), QString());
    // A click on another cell ends editing: the typed text stays, and a text its check refuses
    // is marked refused, with the reason in panel 3.
    window_->windowOperator().setStatusText(spOutcome, QString());
    doubleClickCell(grid, 4, 1);
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("999"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(grid, 6, 1).center());
    QVERIFY(!grid->editorOpen());
    QVERIFY(!grid->editingAllowed());
    // Unlike a focus change, clicking another cell keeps "999" in the cell. The row is marked
    // Refused and editingAllowed then reports false.
    QCOMPARE(cell(snMainData, 4, 1), QStringLiteral("999"));
    QCOMPARE(window_->dashboard().grid(snMainData).origin(4), ValueOrigin::Refused);
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("Value out of range (inserted: 999, range: [0,255])"));
}

void TestMainWindow::clearCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("clearsRow1");
    QTest::addColumn<bool>("clearsRow2");
    QTest::addColumn<bool>("clearsHiddenGrid");
    const QString parameter = QStringLiteral("Do you really want to clear the content of the parameter N?");
    const QString section = QStringLiteral("Do you really want to clear the content of the active section worksheet?");
    const QString full = QStringLiteral("Do you really want to clear ALL the worksheets content?");
    // Parameter clears only the current row. Section clears the visible main-data grid. Full also
    // clears the hidden part list. Cancel clears nothing.
    QTest::newRow("parameter OK") << "btnClearParCont" << true << parameter << true << false << false;
    QTest::newRow("parameter Cancel") << "btnClearParCont" << false << parameter << false << false << false;
    QTest::newRow("section OK") << "btnClearSectCont" << true << section << true << true << false;
    QTest::newRow("section Cancel") << "btnClearSectCont" << false << section << false << false << false;
    QTest::newRow("full OK") << "btnClearFullCont" << true << full << true << true << true;
    QTest::newRow("full Cancel") << "btnClearFullCont" << false << full << false << false << false;
}

void TestMainWindow::clearCommands()
{
    QFETCH(QString, button);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    QFETCH(bool, clearsRow1);
    QFETCH(bool, clearsRow2);
    QFETCH(bool, clearsHiddenGrid);
    window_->windowOperator().cellTextChanged(snMainData, 1, 1, QStringLiteral("Shaft"));
    window_->windowOperator().cellTextChanged(snMainData, 2, 1, QStringLiteral("Output shaft"));
    window_->windowOperator().cellTextChanged(snPartList, 5, 1, QStringLiteral("P-5"));
    // setCurrentCell counts rows as the dashboard does, from 1. Row 1 is selected, so the question
    // names N, and only row 1 is cleared although column 3 is current.
    window_->grid(snMainData)->setCurrentCell(1, 3);

    SeenBox seen;
    answerBox(ok ? QMessageBox::Ok : QMessageBox::Cancel, &seen);
    // The QByteArray made by toLatin1 lives until the end of this statement, long enough for
    // child.
    child<QPushButton>(window_.get(), button.toLatin1().constData())->click();
    QCOMPARE(seen.text, question);
    QCOMPARE(seen.title, QStringLiteral("Confirmation request"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    // The default button is Cancel, so pressing Enter alone never clears anything.
    QCOMPARE(seen.defaultButton, QMessageBox::Cancel);
    QCOMPARE(cell(snMainData, 1, 1).isEmpty(), clearsRow1);
    QCOMPARE(cell(snMainData, 2, 1).isEmpty(), clearsRow2);
    QCOMPARE(cell(snPartList, 5, 1).isEmpty(), clearsHiddenGrid);
    // Clearing empties values only. Row labels such as N stay.
    QCOMPARE(cell(snMainData, 1, 0), QStringLiteral("N"));
    // The grid shows what the dashboard holds.
    QCOMPARE(window_->grid(snMainData)->model()->index(0, 1).data().toString(), cell(snMainData, 1, 1));
}

void TestMainWindow::importAndExport()
{
    // The folder and both files are deleted when the test ends.
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("fixture.xml"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(validDashboardFile());
    file.close();

    // A cancelled file dialog changes nothing.
    window_->windowOperator().setViewerText(QStringLiteral("before"));
    answerFileDialog(QString());
    child<QPushButton>(window_.get(), "btnXMLRead")->click();
    // The viewer keeps its text, which proves the cancelled import did nothing.
    QCOMPARE(child<QPlainTextEdit>(window_.get(), "mViewer")->toPlainText(), QStringLiteral("before"));

    QString title;
    QStringList filters;
    SeenBox confirmation;
    answerFileDialog(source, &title, &filters);
    answerBox(QMessageBox::Ok, &confirmation);
    child<QPushButton>(window_.get(), "btnXMLRead")->click();
    QCOMPARE(title, QStringLiteral("Open XML file..."));
    QCOMPARE(filters, QStringList{QStringLiteral("XML file (*.xml)")});
    QCOMPARE(confirmation.title, QStringLiteral("XML import confirmation"));
    QVERIFY(confirmation.text.startsWith(QStringLiteral("Do you want to import the file \"fixture.xml\" ?")));
    QCOMPARE(cell(snMainData, 1, 1), QStringLiteral("Shaft GX"));
    // LastEdit and LastEditVersion join with one blank in row 3.
    QCOMPARE(cell(snMainData, 3, 1), QStringLiteral("12-07-2023_00-00-00 V. 05"));
    QCOMPARE(cell(snMassProperties, 9, 1), QStringLiteral("-1.5708"));
    QCOMPARE(cell(snPartList, 40, 1), QStringLiteral("P-40"));
    QCOMPARE(window_->grid(snMainData)->model()->index(0, 1).data().toString(), QStringLiteral("Shaft GX"));
    QVERIFY(child<QPlainTextEdit>(window_.get(), "mViewer")->toPlainText().contains(QStringLiteral("<Name>Shaft GX</Name>")));
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("FILE \"fixture.xml\" IMPORTED"));
    // A finished import leaves the progress bar at 100.
    QCOMPARE(child<QProgressBar>(window_.get(), "ProgressBar1")->value(), 100);

    // The default suffix completes a name typed without one.
    answerFileDialog(folder.filePath(QStringLiteral("saved")), &title, &filters);
    // "saved" has no suffix, so the dialog's default suffix turns it into saved.xml, the name the
    // export reports.
    child<QPushButton>(window_.get(), "btnXMLWrite")->click();
    QCOMPARE(title, QStringLiteral("Save XML file..."));
    QCOMPARE(filters, QStringList{QStringLiteral("XML file (*.xml)")});
    QCOMPARE(panelText(window_.get(), 3), QStringLiteral("FILE \"saved.xml\" EXPORTED"));
    QFile saved(folder.filePath(QStringLiteral("saved.xml")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY(text.contains("<Name>Shaft GX</Name>"));
    QVERIFY(text.contains("<RJ3>-1.5708</RJ3>"));
    QVERIFY(text.contains("<PartListName>P-40</PartListName>"));
}

void TestMainWindow::readFailedMark_data()
{
    QTest::addColumn<RowAction>("action");
    QTest::addColumn<ValueOrigin>("origin");
    // Only a refused or abandoned typing keeps the read-failed mark. An accepted edit, a clear or
    // an import each replace it with their own origin.
    QTest::newRow("typed and accepted") << RowAction::TypeAndEnter << ValueOrigin::Edited;
    QTest::newRow("typed, then Escape") << RowAction::TypeAndEscape << ValueOrigin::ReadFailed;
    QTest::newRow("typed and refused") << RowAction::TypeRefused << ValueOrigin::ReadFailed;
    QTest::newRow("parameter cleared") << RowAction::ClearParameter << ValueOrigin::Cleared;
    QTest::newRow("file imported") << RowAction::Import << ValueOrigin::Imported;
}

void TestMainWindow::readFailedMark()
{
    QFETCH(RowAction, action);
    QFETCH(ValueOrigin, origin);
    unlockExpertMode();
    // Row 4 holds ID, 0 to 255.
    window_->windowOperator().valueOriginChanged(snMainData, 4, ValueOrigin::ReadFailed);
    auto* grid = window_->grid(snMainData);
    // Model row 3 is dashboard row 4. Model row 2 is checked as unmarked, so the mark stays on its
    // own row.
    const QModelIndex value = grid->model()->index(3, 1);
    QVERIFY(value.data(Qt::BackgroundRole).canConvert<QBrush>());
    QCOMPARE(toolTipLines(value.data(Qt::ToolTipRole)),
             QStringList{QStringLiteral("Could not be read from the tag: this value is unknown")});
    QVERIFY(!grid->model()->index(2, 1).data(Qt::BackgroundRole).isValid());

    // Created for every row but used only by the Import case. The fixture lives until the end of
    // the test.
    QTemporaryDir folder;
    switch (action) {
    case RowAction::TypeAndEnter:
    case RowAction::TypeAndEscape:
    case RowAction::TypeRefused:
        doubleClickCell(grid, 4, 1);
        // "256" is out of range and refused. "12" is a valid ID.
        QTest::keyClicks(grid->cellEditor(), action == RowAction::TypeRefused ? QStringLiteral("256") : QStringLiteral("12"));
        QTest::keyClick(grid->cellEditor(), action == RowAction::TypeAndEscape ? Qt::Key_Escape : Qt::Key_Return);
        break;
    case RowAction::ClearParameter:
        // Selects row 4 so that the parameter clear acts on the ID.
        grid->setCurrentCell(4, 1);
        answerBox(QMessageBox::Ok);
        child<QPushButton>(window_.get(), "btnClearParCont")->click();
        break;
    case RowAction::Import: {
        QFile file(folder.filePath(QStringLiteral("fixture.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(validDashboardFile());
        file.close();
        // fileName gives back the full path the file was opened with.
        answerFileDialog(file.fileName());
        answerBox(QMessageBox::Ok);
        child<QPushButton>(window_.get(), "btnXMLRead")->click();
        break;
    }
    }
    QCOMPARE(window_->dashboard().grid(snMainData).origin(4), origin);
    const bool marked = origin == ValueOrigin::ReadFailed;
    // Both the background and the tooltip line are present only while the origin is still
    // ReadFailed.
    QCOMPARE(value.data(Qt::BackgroundRole).isValid(), marked);
    QCOMPARE(toolTipLines(value.data(Qt::ToolTipRole)).contains(
                 QStringLiteral("Could not be read from the tag: this value is unknown")),
             marked);
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
