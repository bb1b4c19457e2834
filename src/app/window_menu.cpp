/*
 * Builds the main window's menu bar and records each named shortcut for a list. addAction is the
 * base every entry goes through; addButton wraps it to press a button and keeps the entry's
 * enabled state in step with the button through an event filter, while addNamedKey only names a
 * key handled elsewhere. Object names come from captions with their mnemonic marks removed.
 */
#include "app/window_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace korvane {

QString withoutMnemonic(QString caption)
{
    // "&&" is a literal ampersand; a single "&" marks the next letter.
    caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    // With literal ampersands parked as \x01, every remaining & is a mark and goes; the parked
    // ones then come back single. "Save && &Quit" becomes "Save & Quit".
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(1), QLatin1Char('&'));
    return caption;
}

WindowMenu::WindowMenu(QMainWindow* window) : QObject(window), window_(window)
{
    window_->menuBar()->setObjectName(QStringLiteral("mnuMain"));
}

QMenu* WindowMenu::addMenu(const QString& title)
{
    QMenu* menu = window_->menuBar()->addMenu(title);
    // "&File" gives the object name "mnuFile".
    menu->setObjectName(QStringLiteral("mnu") + withoutMnemonic(title));
    menus_.append(menu);
    return menu;
}

QAction* WindowMenu::addAction(QMenu* menu, const QString& text, std::function<void()> action,
                               const QKeySequence& shortcut)
{
    QAction* entry = menu->addAction(text);
    entry->setShortcut(shortcut);
    // The menu bar belongs to the window: its keys work wherever the focus is in the window.
    entry->setShortcutContext(Qt::WindowShortcut);
    // The callable is moved into the connection, which ends when the entry or this object is
    // destroyed.
    connect(entry, &QAction::triggered, this, [action = std::move(action)] { action(); });
    // Only a real shortcut is recorded here, in the order entries are added; addNamedKey passes
    // none and records its own key, so nothing is listed twice.
    if (!shortcut.isEmpty())
        keys_.append({shortcut.toString(QKeySequence::NativeText), withoutMnemonic(text)});
    return entry;
}

QAction* WindowMenu::addButton(QMenu* menu, const QString& text, QAbstractButton* button,
                               const QKeySequence& shortcut)
{
    QAction* entry = addAction(
        menu, text,
        [button] {
            // A disabled button is left alone even if its entry is triggered.
            if (button->isEnabled())
                button->click();
        },
        shortcut);
    entry->setObjectName(QStringLiteral("act") + button->objectName());
    if (!shortcut.isEmpty()) {
        const QString key = shortcut.toString(QKeySequence::NativeText);
        const QString tip = button->toolTip();
        // The key goes in brackets after the button's tooltip, or after the caption without
        // mnemonic when it has none: "Connect (Ctrl+K)".
        button->setToolTip(tip.isEmpty() ? QStringLiteral("%1 (%2)").arg(withoutMnemonic(text), key)
                                         : QStringLiteral("%1 (%2)").arg(tip, key));
    }
    followButton(entry, button);
    return entry;
}

QAction* WindowMenu::addNamedKey(QMenu* menu, const QString& text, const QString& key, std::function<void()> action)
{
    // Text after a tab is shown where a menu shows an entry's shortcut.
    QAction* entry = addAction(menu, text + QLatin1Char('\t') + key, std::move(action));
    keys_.append({key, withoutMnemonic(text)});
    return entry;
}

QStringList WindowMenu::shortcutLines() const
{
    QStringList lines;
    for (const auto& [key, what] : keys_)
        lines.append(key + QLatin1Char('\t') + what);
    return lines;
}

void WindowMenu::followButton(QAction* action, QAbstractButton* button)
{
    action->setEnabled(button->isEnabled());
    // The button is stored on the action as a property, so eventFilter can find the entries that
    // follow a button by scanning the menus.
    action->setProperty("korvaneButton", QVariant::fromValue(static_cast<QObject*>(button)));
    button->installEventFilter(this);
    // A destroyed button sends no more events, so its entry is disabled for good.
    connect(button, &QObject::destroyed, action, [action] { action->setEnabled(false); });
}

// Every entry of every menu is scanned, and each whose stored button is the watched one takes that
// button's current isEnabled. The event is passed on.
bool WindowMenu::eventFilter(QObject* watched, QEvent* event)
{
    // A button is usable or not by its own state or its parent's: both send EnabledChange.
    if (event->type() == QEvent::EnabledChange)
        for (QMenu* menu : menus_)
            for (QAction* action : menu->actions())
                if (action->property("korvaneButton").value<QObject*>() == watched)
                    action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
