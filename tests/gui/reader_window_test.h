#pragma once

#include "gui_support.h"

#include "access/expert_password.h"
#include "sim/demo_tag.h"
#include "support/simulated_reader.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace korvane::gui {

inline const QString kReaderTestPassword = QStringLiteral("qwerty5678abc");
inline const QString kDemoUid = QStringLiteral("E00401508C3D27");

// The steps the window tests against the simulated reader begin with: their own settings
// folder with an expert password, a reader, a window on it, connect, identify, expert mode.
class ReaderWindowTest : public QObject {
protected:
    void setUpSettings()
    {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // Writes keep their backups and audit trail in the test's own data folder.
        qputenv("XDG_DATA_HOME", config_.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", config_.filePath(QStringLiteral("state")).toLocal8Bit());
        QVERIFY(ExpertLock().setPassword({}, kReaderTestPassword.toUtf8()) == PasswordOutcome::Accepted);
    }

    void closeAll()
    {
        window_.reset();
        reader_.stop();
    }

    void openWindow(const QStringList& ports)
    {
        window_ = std::make_unique<MainWindow>(ports);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
    }

    void click(const char* name) { child<QPushButton>(window_.get(), name)->click(); }
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 30000); }

    void connectAndIdentify()
    {
        click("btnDisConnect");
        waitIdle();
        QCOMPARE(panelText(window_.get(), 0), QStringLiteral("CONNECTED"));
        answerBox(QMessageBox::Ok);
        click("btnReadUID");
        waitIdle();
        QCOMPARE(window_->tag().tagUIdStr, kDemoUid);
    }

    void unlockExpertMode()
    {
        answerPassword(kReaderTestPassword);
        click("btnEnableExpert");
        QVERIFY(window_->expertMode());
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // Types text over a cell's text as the operator does (a typed cell is one a write sends;
    // empty text clears it).
    void typeIntoCell(int section, int row, int column, const QString& text)
    {
        child<QTabWidget>(window_.get(), "jvpcGridHost")->setCurrentIndex(section);
        DashboardGrid* grid = window_->grid(section);
        doubleClickCell(grid, row, column);
        QVERIFY(grid->editorOpen());
        grid->cellEditor()->selectAll();
        QTest::keyClick(grid->cellEditor(), Qt::Key_Backspace);
        QTest::keyClicks(grid->cellEditor(), text);
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        QTRY_COMPARE(cell(section, row, column), text);
    }

    QString cell(int section, int row, int column) const { return window_->dashboard().grid(section).text(row, column); }
    ValueOrigin origin(int section, int row) const { return window_->dashboard().grid(section).origin(row); }

    QTemporaryDir config_;
    SimulatedReader reader_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace korvane::gui
