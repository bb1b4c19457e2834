#pragma once

#include "app/dashboard_grid.h"
#include "app/main_window.h"
#include "app/password_dialog.h"
#include "app/window_menu.h"
#include "app/window_operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>

namespace korvane::gui {

template <typename T = QWidget> T* child(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

inline QString panelText(QWidget* window, int panel)
{
    return window->findChild<QLabel*>(QStringLiteral("JvStatusBar1Panel%1").arg(panel))->text();
}

// The window of type T the operator sees now: the active modal one, else a visible top-level
// one (a command's boxes are not modal); null when there is none.
template <typename T> T* shownWindow()
{
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()); modal && modal->isVisible())
        return modal;
    if (QApplication::activeModalWidget())
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Arms a timer that hands the next window of type T to answer once it is shown. Armed before
// the action that opens it, since a modal box blocks until something answers it.
template <typename T> void whenShown(std::function<void(T*)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        T* shown = shownWindow<T>();
        if (!shown)
            return;
        timer->stop();
        timer->deleteLater();
        answer(shown);
    });
    timer->start();
}

// One box seen by the test: its title, text and icon.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

inline SeenBox describeBox(QMessageBox* box)
{
    return {box->windowTitle(), box->text(), box->icon(),
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
}

// Answers the next message box with button and remembers what it showed.
inline void answerBox(QMessageBox::StandardButton button, SeenBox* seen = nullptr)
{
    whenShown<QMessageBox>([button, seen](QMessageBox* box) {
        if (seen)
            *seen = describeBox(box);
        box->button(button)->click();
    });
}

// Answers every message box shown while it lives with OK and remembers them in order.
class BoxCollector : public QObject {
public:
    BoxCollector()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (QMessageBox* box = shownWindow<QMessageBox>()) {
                seen.append(describeBox(box));
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }
    QStringList texts() const
    {
        QStringList result;
        for (const SeenBox& box : seen)
            result.append(box.text);
        return result;
    }

    QList<SeenBox> seen;

private:
    QTimer timer_;
};

// A cell's tooltip as its lines of plain text.
inline QStringList toolTipLines(const QVariant& tip)
{
    QTextDocument document;
    document.setHtml(tip.toString());
    return document.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QRect cellRect(DashboardGrid* grid, int gridRow, int column)
{
    return grid->visualRect(grid->dashboardModel()->cellIndex(gridRow, column));
}

// Presses OK or Cancel in the password dialog. A wrong password keeps the dialog open with its
// message: refusal, when given, receives that message, and Cancel then closes the dialog.
inline void pressPasswordButton(PasswordDialog* dialog, bool pressOk, QString* refusal)
{
    if (pressOk && refusal) {
        // The dialog closes for its verdict and comes back with the message when refused.
        auto* again = new QTimer(dialog);
        QObject::connect(again, &QTimer::timeout, dialog, [dialog, refusal, again] {
            auto* message = child<QLabel>(dialog, "lblWrongPassword");
            if (!dialog->isVisible() || !message->isVisible())
                return;
            again->stop();
            *refusal = message->text();
            child<QPushButton>(dialog, "CancelBtn")->click();
        });
        again->start(5);
    }
    child<QPushButton>(dialog, pressOk ? "OKBtn" : "CancelBtn")->click();
}

// Answers the next password dialog with typed, then OK or Cancel (see pressPasswordButton).
inline void answerPassword(const QString& typed, bool pressOk = true, QString* refusal = nullptr)
{
    whenShown<PasswordDialog>([typed, pressOk, refusal](PasswordDialog* dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "Password"), typed);
        pressPasswordButton(dialog, pressOk, refusal);
    });
}

inline void doubleClickCell(DashboardGrid* grid, int gridRow, int column)
{
    const QPoint centre = cellRect(grid, gridRow, column).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
}

} // namespace korvane::gui
