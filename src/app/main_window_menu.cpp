// The window's menu bar and its Help: every command once more, with its key.
#include "app/main_window.h"

#include "app/output_panel.h"
#include "app/reader_connection.h"
#include "app/side_panel.h"
#include "app/window_menu.h"
#include "app/window_operator.h"
#include "safety/data_folder.h"
#include "access/settings.h"
#include "log/session_log.h"
#include "version/version.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace korvane {

namespace {

// lines holds the menu entries' own keys; the keys that no entry owns follow after a blank line,
// with a tab between each key and its effect.
void showShortcuts(QWidget* parent, QStringList lines)
{
    lines << QString()
          << QStringLiteral("Alt+underlined letter\tpresses that button")
          << QStringLiteral("Tab, Shift+Tab\tmove between the controls (out of a grid too)")
          << QStringLiteral("Arrow keys\tmove between the cells of a grid")
          << QStringLiteral("Ctrl+Tab, Ctrl+Shift+Tab\tshow the next or previous section")
          << QStringLiteral("F2 or typing\tedits a value (expert mode)")
          << QStringLiteral("Enter\tchecks the edited value; Escape gives the old one back")
          << QStringLiteral("Space\tpresses the button that has the focus");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Keyboard shortcuts"),
                    QStringLiteral("Keyboard shortcuts of KORVANE RFID"), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("dlgShortcuts"));
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    box.exec();
}

void showAbout(QWidget* parent)
{
    // The informative text lists the three folders in native separators, and the flags below let
    // the operator select and copy them from the box.
    QMessageBox box(QMessageBox::Information, QStringLiteral("About KORVANE RFID"),
                    QStringLiteral("KORVANE RFID %1\nRFID TAG Application").arg(fileVersionText()), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("dlgAbout"));
    box.setInformativeText(QStringLiteral("Settings: %1\nBackups and audit trail: %2\nSession logs: %3")
                               .arg(QDir::toNativeSeparators(openToolSettings().fileName()),
                                    QDir::toNativeSeparators(dataFolder()),
                                    QDir::toNativeSeparators(sessionLogFolder())));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

// The folder is made first, so that it opens even before anything was logged.
void openLogFolder(Questions& questions)
{
    // mkpath also makes missing parent folders and does nothing to a folder that already exists;
    // if no program opens the folder, the operator is told its path instead.
    const QString folder = sessionLogFolder();
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        questions.showMessage(MessageIcon::Information, kProgramTitle,
                              QStringLiteral("The session logs are in %1").arg(QDir::toNativeSeparators(folder)));
}

} // namespace

// The menus appear in the bar in the order added here. Each builder dereferences side_, output_,
// gridButtons_, cancelButton_, connection_ or operator_, so these must exist before this runs.
void MainWindow::buildMenus()
{
    menu_ = new WindowMenu(this);
    buildFileMenu();
    buildTagMenu();
    buildViewMenu();
    buildHelpMenu();
}

void MainWindow::buildFileMenu()
{
    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    menu_->addButton(file, QStringLiteral("&Import XML..."), side_->xmlReadButton, QKeySequence::Open);
    menu_->addButton(file, QStringLiteral("&Export XML..."), side_->xmlWriteButton, QKeySequence::Save);
    menu_->addButton(file, QStringLiteral("&Save console..."), output_->saveConsoleButton(),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    // Quit goes through close(), and so through closeEvent, just as closing the window by its
    // frame does.
    menu_->addAction(file, QStringLiteral("&Quit"), [this] { close(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Every command on the tag and the reader, with the keys of the reads.
void MainWindow::buildTagMenu()
{
    QMenu* tag = menu_->addMenu(QStringLiteral("&Tag"));
    QAction* connection = menu_->addButton(tag, QStringLiteral("&Connect"), side_->connectButton);
    // The entry says what the button does now: connect or disconnect.
    connect(tag, &QMenu::aboutToShow, connection, [this, connection] {
        connection->setText(connection_->portOpen() ? QStringLiteral("&Disconnect") : QStringLiteral("&Connect"));
    });
    // The reads form a family on F5: Ctrl+F5 reads one parameter, Shift+F5 a section and plain F5
    // every section; F6 only checks that a tag is there.
    menu_->addButton(tag, QStringLiteral("Check tag &presence"), side_->readUidButton, QKeySequence(Qt::Key_F6));
    menu_->addButton(tag, QStringLiteral("Enable e&xpert mode..."), side_->expertButton);
    tag->addSeparator();
    menu_->addButton(tag, QStringLiteral("&Read parameter"), gridButtons_->readParameter,
                     QKeySequence(Qt::CTRL | Qt::Key_F5));
    menu_->addButton(tag, QStringLiteral("Rea&d section"), gridButtons_->readSection,
                     QKeySequence(Qt::SHIFT | Qt::Key_F5));
    menu_->addButton(tag, QStringLiteral("Read a&ll sections"), gridButtons_->readAllSections,
                     QKeySequence(Qt::Key_F5));
    tag->addSeparator();
    // Writes change the tag: no single key does that; Alt and the button's letter does.
    menu_->addButton(tag, QStringLiteral("&Write parameter"), gridButtons_->writeParameter);
    menu_->addButton(tag, QStringLiteral("Write secti&on"), gridButtons_->writeSection);
    menu_->addButton(tag, QStringLiteral("Write &all sections"), gridButtons_->writeAllSections);
    // Cancel has no key of its own; it goes through the cancel button beside the progress bar.
    menu_->addButton(tag, QStringLiteral("Cancel the running command"), cancelButton_);
    tag->addSeparator();
    menu_->addButton(tag, QStringLiteral("Clear parameter content"), side_->clearParameterButton);
    menu_->addButton(tag, QStringLiteral("Clear section content"), side_->clearSectionButton);
    menu_->addButton(tag, QStringLiteral("Clear full content"), side_->clearFullButton);
    tag->addSeparator();
    menu_->addButton(tag, QStringLiteral("&Station..."), side_->stationButton);
    menu_->addButton(tag, QStringLiteral("&History..."), side_->historyButton);
}

void MainWindow::buildViewMenu()
{
    QMenu* view = menu_->addMenu(QStringLiteral("&View"));
    // Ctrl+Alt+T is seen by the window before its controls (eventFilter): the menu names it.
    QAction* console = menu_->addNamedKey(view, QStringLiteral("&Console"), QStringLiteral("Ctrl+Alt+T"),
                                          [this] { toggleOutputPanel(); });
    console->setObjectName(QStringLiteral("actConsole"));
    console->setCheckable(true);
    // The check mark is not tracked as the panel changes; it is copied from the panel's visibility
    // whenever the menu opens, so it is right even after the panel was toggled with the key.
    connect(view, &QMenu::aboutToShow, console, [this, console] { console->setChecked(output_->isVisible()); });
    menu_->addButton(view, QStringLiteral("C&lear console"), output_->clearButton());
}

void MainWindow::buildHelpMenu()
{
    QMenu* help = menu_->addMenu(QStringLiteral("&Help"));
    // The list of keys is asked for when the entry is chosen, not when the menu is built, so it
    // always lists the entries as they stand. addAction returns the action, which lets the object
    // name be set in the same statement.
    menu_->addAction(
             help, QStringLiteral("&Keyboard shortcuts"), [this] { showShortcuts(this, menu_->shortcutLines()); },
             QKeySequence::HelpContents)
        ->setObjectName(QStringLiteral("actShortcuts"));
    // The window's operator serves as the Questions that show the fallback message when the folder
    // cannot be opened.
    menu_->addAction(help, QStringLiteral("Open &log folder"), [this] { openLogFolder(*operator_); })
        ->setObjectName(QStringLiteral("actOpenLogFolder"));
    help->addSeparator();
    menu_->addAction(help, QStringLiteral("&About KORVANE RFID"), [this] { showAbout(this); })
        ->setObjectName(QStringLiteral("actAbout"));
}

} // namespace korvane
