// korvane-window-shots: the operator window against the simulated reader, brought into the
// states an operator meets, saved as a picture of the whole screen. It also tells whether the
// window fits the screen with every command reachable.
//
//   korvane-window-shots --scene main|parts|console|unplugged|station --output FILE.png [--dark]
//                        [--font-scale 1.25]
//
// Run it under a virtual screen of the size wanted (scripts/screenshots), with QT_SCALE_FACTOR
// for a scaled desktop. It keeps its settings in a temporary folder.
#include "app/dashboard_grid.h"
#include "app/main_window.h"
#include "app/password_dialog.h"
#include "app/station_dialog.h"
#include "access/expert_password.h"
#include "sim/simulator_process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <array>

using namespace korvane;

namespace {

// Stored as the expert password in main and typed into the password dialog by Answerer; both uses
// read this one constant, so they always match.
const QString kPassword = QStringLiteral("screenshot-2024");

// One stream on stdout for the whole run; reportFit flushes it after its last line.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Searches all descendants by object name; a missing widget stops the run with its name printed
// instead of returning null.
template <typename T = QWidget> T* child(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

// Answers the window's boxes as an operator would: OK to every message, the password to
// its dialog.
class Answerer : public QObject {
public:
    // Every 20 ms it clicks OK on each visible message box and fills and accepts each visible
    // password dialog. It only runs while something spins the event loop, such as the QTest::qWait
    // calls in waitIdle.
    Answerer()
    {
        connect(&timer_, &QTimer::timeout, this, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(widget))
                    box->button(QMessageBox::Ok)->click();
                if (auto* dialog = qobject_cast<PasswordDialog*>(widget)) {
                    child<QLineEdit>(dialog, "Password")->setText(kPassword);
                    child<QPushButton>(dialog, "OKBtn")->click();
                }
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

// At least one 50 ms wait always passes, so a command the click just started can set
// commandRunning before the loop tests it; after 60 s the wait gives up.
void waitIdle(MainWindow& window)
{
    QDeadlineTimer deadline(60000);
    do
        QTest::qWait(50);
    while (window.commandRunning() && !deadline.hasExpired());
}

void click(MainWindow& window, const char* name)
{
    child<QAbstractButton>(&window, name)->click();
    waitIdle(window);
}

// The cell is scrolled into view first, since the rectangle of a cell outside the viewport is not
// a point that can be clicked.
QPoint cellCentre(DashboardGrid* grid, int row, int column)
{
    const QModelIndex index = grid->dashboardModel()->cellIndex(row, column);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

// Types text into a cell; Enter accepts it, otherwise a click on another cell ends the edit.
void typeIntoCell(DashboardGrid* grid, int row, int column, const QString& text, bool enter)
{
    const QPoint centre = cellCentre(grid, row, column);
    // A single click selects the cell and the double click opens its editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QLineEdit* editor = grid->cellEditor();
    if (!editor)
        qFatal("no cell editor opened on row %d", row);
    // Selecting all makes the typed text replace the old value instead of being inserted into it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    if (enter)
        QTest::keyClick(editor, Qt::Key_Return);
    // Clicking column 0 of another row ends any edit still open; row 2 is used when the edited
    // cell is on row 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, row == 1 ? 2 : 1, 0));
}

// Connects, identifies, unlocks expert mode and reads every section.
void readEverything(MainWindow& window)
{
    // The order is needed: connect, identify the tag, unlock expert mode, then read all sections.
    child<QCheckBox>(&window, "chkConsoleTimes")->setChecked(true);
    click(window, "btnDisConnect");
    click(window, "btnReadUID");
    click(window, "btnEnableExpert");
    click(window, "jvsbReadAllSections");
    // The summary box of values that could not be read has been answered.
    QTest::qWait(300);
}

// Row 4 gets 43 committed with Enter; row 8 gets 700 left by a click away, and showRefusedToolTip
// later reads that cell as the refused one.
void mainDataScene(MainWindow& window)
{
    auto* tabs = child<QTabWidget>(&window, "jvpcGridHost");
    tabs->setCurrentIndex(snMainData);
    DashboardGrid* grid = window.grid(snMainData);
    typeIntoCell(grid, 4, 1, QStringLiteral("43"), true);
    typeIntoCell(grid, 8, 1, QStringLiteral("700"), false);
    grid->clearSelection();
}

// The refused value's tooltip, as the operator's pointer on it shows it.
void showRefusedToolTip(MainWindow& window)
{
    DashboardGrid* grid = window.grid(snMainData);
    const QModelIndex refused = grid->dashboardModel()->cellIndex(8, 1);
    // The tooltip is shown directly from the cell's ToolTipRole text, 8 pixels right of and below
    // the cell centre, so the picture does not wait on hover timing.
    const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(refused).center());
    QTest::mouseMove(grid->viewport(), grid->visualRect(refused).center());
    QToolTip::showText(at + QPoint(8, 8), refused.data(Qt::ToolTipRole).toString(), grid->viewport());
    QTest::qWait(300);
}

void partListScene(MainWindow& window)
{
    // Row 9 gets a full new entry; row 3's edition is set to ZZ without Enter, and the list is
    // scrolled back to the top for the picture.
    child<QTabWidget>(&window, "jvpcGridHost")->setCurrentIndex(snPartList);
    DashboardGrid* grid = window.grid(snPartList);
    typeIntoCell(grid, 9, 1, QStringLiteral("SEAL-RING-80"), true);
    typeIntoCell(grid, 9, 2, QStringLiteral("2"), true);
    typeIntoCell(grid, 9, 3, QStringLiteral("A"), true);
    typeIntoCell(grid, 3, 3, QStringLiteral("ZZ"), false);
    grid->scrollToTop();
    grid->clearSelection();
}

void consoleScene(MainWindow& window)
{
    // Sends Ctrl+Alt+T to the window, the same shortcut the unplugged scene starts with.
    QTest::keyClick(window.windowHandle(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    child<QTabWidget>(&window, "jvpcGridHost")->setCurrentIndex(snMainData);
    // The current cell, row 8 of Main data, is the parameter that jvsbReadParameter reads.
    window.grid(snMainData)->setCurrentCell(8, 1);
    click(window, "jvsbReadParameter");
    auto* console = child<QPlainTextEdit>(&window, "mConsole");
    QTest::qWait(200);
    // The console is scrolled to its end so its latest lines are in the picture.
    console->verticalScrollBar()->setValue(console->verticalScrollBar()->maximum());
}

// The reader unplugged after the reads: the window has closed its port and waits for it.
void unpluggedScene(MainWindow& window, SimulatorProcess& reader)
{
    QTest::keyClick(window.windowHandle(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    // Stopping the simulated reader is the unplug; the loop then waits up to 20 s for the outcome
    // panel to report it.
    reader.stop();
    auto* outcome = child<QLabel>(&window, "JvStatusBar1Panel3");
    QDeadlineTimer deadline(20000);
    do
        QTest::qWait(50);
    while (!outcome->text().startsWith(QStringLiteral("READER UNPLUGGED")) && !deadline.hasExpired());
    auto* console = child<QPlainTextEdit>(&window, "mConsole");
    console->verticalScrollBar()->setValue(console->verticalScrollBar()->maximum());
}

// A dark palette as a desktop's dark scheme gives it.
QPalette darkPalette()
{
    // Roles not listed keep the default palette's colours.
    QPalette dark;
    const QColor text(0xe8, 0xe8, 0xe8);
    const std::array<std::pair<QPalette::ColorRole, QColor>, 11> roles{{
        {QPalette::Window, QColor(0x2d, 0x2d, 0x30)}, {QPalette::WindowText, text},
        {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)}, {QPalette::AlternateBase, QColor(0x26, 0x26, 0x28)},
        {QPalette::Text, text}, {QPalette::Button, QColor(0x3a, 0x3a, 0x3d)}, {QPalette::ButtonText, text},
        {QPalette::Highlight, QColor(0x26, 0x4f, 0x78)}, {QPalette::HighlightedText, Qt::white},
        {QPalette::ToolTipBase, QColor(0x1e, 0x1e, 0x1e)}, {QPalette::ToolTipText, text},
    }};
    for (const auto& [role, colour] : roles)
        dark.setColor(role, colour);
    return dark;
}

// Every control the operator uses must lie on the screen, whole.
void reportFit(MainWindow& window)
{
    // Geometry is in logical pixels, so under QT_SCALE_FACTOR the screen looks smaller than its
    // pixel count.
    const QRect screen = window.screen()->geometry();
    const QRect frame = window.frameGeometry();
    out() << "screen " << screen.width() << "x" << screen.height() << " (logical), window " << frame.width() << "x"
          << frame.height() << ", minimum " << window.minimumSizeHint().width() << "x"
          << window.minimumSizeHint().height() << "\n";
    int problems = 0;
    int scrolled = 0;
    auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("scrWindow"));
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // Only buttons and combo boxes count as commands, and only those that are visible and have
        // an object name.
        const bool command = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control);
        // A tab bar's own scroll arrows are not commands of the window.
        if (!command || !control->isVisible() || control->objectName().isEmpty() ||
            qobject_cast<QTabBar*>(control->parentWidget()))
            continue;
        // A command the window has to scroll to is reachable too: the window scrolls to it.
        if (scroller && scroller->widget()->isAncestorOf(control)) {
            const QPoint before(scroller->horizontalScrollBar()->value(), scroller->verticalScrollBar()->value());
            scroller->ensureWidgetVisible(control, 0, 0);
            if (before != QPoint(scroller->horizontalScrollBar()->value(), scroller->verticalScrollBar()->value()))
                ++scrolled;
        }
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        // The width has to reach the smaller of the two size hints: with a size hint of 120 and a
        // minimum of 80, a width of 80 passes and 79 fails.
        const bool whole = control->width() >= std::min(control->sizeHint().width(), control->minimumSizeHint().width());
        if (!screen.contains(onScreen) || !whole) {
            out() << "NOT REACHABLE: " << control->objectName() << "\n";
            ++problems;
        }
    }
    // The scroll bars go back to the top left so the picture shows the window as it opens.
    if (scroller) {
        scroller->horizontalScrollBar()->setValue(0);
        scroller->verticalScrollBar()->setValue(0);
    }
    if (scrolled > 0)
        out() << "the window scrolls to reach some commands\n";
    out() << (problems == 0 ? "every command is on the screen\n" : "some commands are off the screen\n");
    out().flush();
}

// The STATION dialog over the window, a setup typed in: how it lays out its controls.
void stationScene(MainWindow& window)
{
    // Among the visible top-level STATION dialogs, the last one found is used.
    click(window, "btnStation");
    StationDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* station = qobject_cast<StationDialog*>(widget); station && station->isVisible())
            dialog = station;
    if (!dialog)
        qFatal("the STATION dialog did not open");
    child<QLineEdit>(dialog, "edStationTemplate")->setText(QStringLiteral("/srv/templates/pump-housing.xml"));
    child<QLineEdit>(dialog, "edStationSerialStart")->setText(QStringLiteral("1001"));
    dialog->activateWindow();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Each option gives its description, value name and default; --scene defaults to main and
    // --fault to silence:17.
    parser.addOption({"scene", "main, parts, console, unplugged or station", "NAME", "main"});
    parser.addOption({"output", "the PNG file to write", "FILE"});
    parser.addOption({"fault", "a fault of the simulated reader (silence:N ...)", "KIND:N", "silence:17"});
    parser.addOption({"dark", "a dark palette, as a desktop's dark scheme gives it"});
    parser.addOption({"font-scale", "the desktop's font made this much larger", "FACTOR", "1"});
    parser.process(app);
    if (parser.isSet("dark"))
        QApplication::setPalette(darkPalette());
    QFont font = QApplication::font();
    // With a 10 pt font, --font-scale 1.25 gives 12.5 pt; a value that is not a number reads as 0
    // and is raised to 0.5.
    font.setPointSizeF(font.pointSizeF() * std::max(0.5, parser.value("font-scale").toDouble()));
    QApplication::setFont(font);

    QTemporaryDir settings;
    // The variable is set before the password is stored below, so that setting is written into the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    // Stored with an empty old password, before the window exists, so the expert unlock in
    // readEverything can use kPassword.
    if (ExpertLock().setPassword({}, kPassword.toUtf8()) != PasswordOutcome::Accepted)
        qFatal("the expert password could not be stored");
    // The simulator is looked for beside this executable, and the --fault value is passed through
    // unchanged.
    SimulatorProcess reader(QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-reader-sim"));
    if (!reader.start({"--demo", "--profile", "fram", "--wire", "--fault", parser.value("fault")}))
        qFatal("the simulated reader did not start: %s", qPrintable(reader.errorText()));

    // The window is given only the simulator's port and covers the screen's available area,
    // without the desktop's panels.
    MainWindow window({reader.portPath()});
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    // Clicks and key presses are only sent after the window is exposed.
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    window.activateWindow();
    // Created before readEverything, which opens message and password boxes that must be answered.
    Answerer answerer;
    readEverything(window);

    const QString scene = parser.value("scene");
    if (scene == QLatin1String("parts"))
        partListScene(window);
    else if (scene == QLatin1String("console"))
        consoleScene(window);
    else if (scene == QLatin1String("unplugged"))
        unpluggedScene(window, reader);
    else if (scene == QLatin1String("station"))
        stationScene(window);
    else
        mainDataScene(window);
    QTest::qWait(400);
    reportFit(window);
    // The tooltip is only for the scene named main: an unknown name draws the Main data scene, as
    // main does, but shows no tooltip.
    if (scene == QLatin1String("main"))
        showRefusedToolTip(window);

    const QString output = parser.value("output");
    // grabWindow(0) takes the whole screen, not only the window; with no --output the run only
    // prints the fit report.
    if (!output.isEmpty() && !window.screen()->grabWindow(0).save(output))
        qFatal("%s could not be written", qPrintable(output));
    reader.stop();
    return 0;
}
