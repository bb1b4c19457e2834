#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenu;

namespace korvane {

// The window's menu bar. An entry that stands for a button presses it and is usable exactly
// when the button is; its shortcut is named in the menu and in the button's tooltip.
class WindowMenu : public QObject {
    Q_OBJECT
public:
    explicit WindowMenu(QMainWindow* window);

    QMenu* addMenu(const QString& title);
    // An entry for button: triggering it presses the button.
    QAction* addButton(QMenu* menu, const QString& text, QAbstractButton* button, const QKeySequence& shortcut = {});
    // An entry that runs action.
    QAction* addAction(QMenu* menu, const QString& text, std::function<void()> action,
                       const QKeySequence& shortcut = {});
    // An entry whose key is handled elsewhere (a key the window sees before its controls): the
    // menu only names it.
    QAction* addNamedKey(QMenu* menu, const QString& text, const QString& key, std::function<void()> action);

    // Every shortcut of the menus, as "key<TAB>what it does" lines, in menu order.
    QStringList shortcutLines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followButton(QAction* action, QAbstractButton* button);

    QMainWindow* window_;
    QList<QMenu*> menus_;
    QList<std::pair<QString, QString>> keys_;
};

// The text of a caption without its mnemonic marks ("&CONNECT" -> "CONNECT").
QString withoutMnemonic(QString caption);

} // namespace korvane
