#include "app/main_window.h"

#include "app/central_upload_status.h"
#include "app/dashboard_grid.h"
#include "app/dashboard_model.h"
#include "app/file_dialogs.h"
#include "app/history_dialog.h"
#include "app/output_panel.h"
#include "app/part_life_gauge.h"
#include "app/password_dialog.h"
#include "app/reader_connection.h"
#include "app/side_panel.h"
#include "app/station_dialog.h"
#include "app/value_state.h"
#include "app/window_operator.h"
#include "access/expert_password.h"
#include "access/settings.h"
#include "commands/tag_image_commands.h"
#include "commands/tag_layout.h"
#include "log/session_log.h"
#include "reader/serial_ports.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"
#include "xml/xml_file.h"
#include "version/version.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace korvane {

namespace {

const char* const kGeometryKey = "windowGeometry";

const std::array<const char*, kSectionCount> kPageNames{"tsMainData", "tsMassProperties", "tsGeomProperties",
                                                       "tsPartList"};
const std::array<const char*, kSectionCount> kPageCaptions{"MAIN DATA", "MASS PROPERTIES", "GEOMETRIC PROPERTIES",
                                                          "PART LIST"};
const std::array<const char*, kSectionCount> kGridNames{"jvsgMainData", "jvsgMassProp", "jvsgGeomProp",
                                                       "jvsgPartList"};

// A status panel: at least as wide as the longest of its usual texts in its own font. The
// outcome panel takes the rest of the bar; a longer text is cut there and shown whole in its
// tooltip.
class PanelLabel : public QLabel {
public:
    PanelLabel(const QString& text, QStringList widest) : QLabel(text), widest_(std::move(widest)) {}

    QSize minimumSizeHint() const override
    {
        int width = fontMetrics().horizontalAdvance(QStringLiteral("NO TAG ERR."));
        for (const QString& text : widest_)
            width = std::max(width, fontMetrics().horizontalAdvance(text));
        const int frame = 2 * frameWidth() + 2 * std::max(margin(), fontMetrics().averageCharWidth() / 2);
        return {width + frame, QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override
    {
        if (widest_.isEmpty())
            return minimumSizeHint();
        return {std::max(QLabel::sizeHint().width(), minimumSizeHint().width()), QLabel::sizeHint().height()};
    }

private:
    QStringList widest_;
};

// The window's scroll area: it asks for the room its content wants (a plain scroll area asks
// for a fixed few lines), and scrolls only where the screen gives less.
class WindowScroller : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

QString chooseXmlFile(QWidget* parent, bool save)
{
    FileDialogSetup setup{QStringLiteral("OpenDialog1"), QStringLiteral("Open XML file..."),
                        QStringLiteral("XML file (*.xml)"), QString(), false, false};
    if (save) {
        setup.objectName = QStringLiteral("SaveDialog1");
        setup.title = QStringLiteral("Save XML file...");
        setup.suffix = QStringLiteral("xml");
        setup.save = true;
    }
    return chooseFile(parent, setup);
}

// The values an export would leave empty because nobody read, typed, imported or cleared
// them (or their read failed): a whole section by its caption, else each by its name.
QStringList unreadValueNames(const Dashboard& dashboard)
{
    QStringList names;
    for (int section = 0; section < kSectionCount; ++section) {
        const Grid& grid = dashboard.grid(section);
        const int rows = section == snPartList ? kPartListEntries : int(sectionMembers(section).size());
        QStringList unread;
        for (int row = 1; row <= rows; ++row) {
            const ValueOrigin origin = grid.origin(row);
            const std::optional<TagValue> value = tagValueOf(section, row);
            if (value && (origin == ValueOrigin::None || origin == ValueOrigin::ReadFailed))
                unread.append(value->name);
        }
        if (unread.size() == rows)
            names.append(QStringLiteral("all of %1").arg(QLatin1String(kPageCaptions[section])));
        else
            names += unread;
    }
    return names;
}

} // namespace

MainWindow::MainWindow(const QStringList& extraPorts, QWidget* parent)
    : QMainWindow(parent), dashboard_(makeDashboard())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProgramTitle);
    buildLayout();
    operator_ = new WindowOperator({this, output_, panels_, progress_, gridHost_, models_},
                                   [this](Control control, bool enabled) { setControlState(control, enabled); }, this);
    buildMenus();
    runner_ = new CommandRunner(this, *operator_, *operator_, *operator_, this);
    connection_ = new ReaderConnection({side_->portBox, side_->refreshPortsButton, side_->connectButton}, extraPorts,
                                       [this](CommandRunner::Command command) { return runCommand(std::move(command)); },
                                       [this] { return !runner_->busy(); }, *operator_, *operator_, this);
    connectControls();
    applyControlStates();
    // The room the controls want; the window scrolls only when it is made smaller than that.
    resize(sizeHint());
    restoreWindowSettings();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    runner_->beginShutdown();
    operator_->answerCommandBoxes();
    runner_->shutdown();
    // The grids show dashboard_, which goes before the base class's destructor hides them.
    delete takeCentralWidget();
}

const TagIdentity& MainWindow::tag() const
{
    return connection_->tag();
}

void MainWindow::buildLayout()
{
    side_ = new SidePanel;
    auto* top = new QWidget;
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(2);
    topLayout->addWidget(side_);
    topLayout->addWidget(buildGridHost(), 1);

    output_ = new OutputPanel;
    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->setObjectName(QStringLiteral("splMain"));
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(3);
    splitter_->addWidget(top);
    splitter_->addWidget(output_);
    splitter_->setStretchFactor(0, 1);
    splitter_->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    output_->hide();
    QLayout* progressRow = buildProgressRow();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(splitter_, 1);
    layout->addLayout(progressRow);
    // On a screen smaller than the window needs (a large font, a high scale), the window
    // scrolls, so that every command can still be reached.
    auto* scroller = new WindowScroller;
    scroller->setObjectName(QStringLiteral("scrWindow"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // Not a stop of its own for Tab: it only holds the controls.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(central);
    setCentralWidget(scroller);
    buildStatusBar();
}

// The progress of the running command and, beside it, the Cancel that stops it.
QLayout* MainWindow::buildProgressRow()
{
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("btnCancelCommand"));
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(2);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancelButton_);
    return progressRow;
}

QWidget* MainWindow::buildGridHost()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pGrids"));
    gridHost_ = new QTabWidget(pane);
    gridHost_->setObjectName(QStringLiteral("jvpcGridHost"));
    const StatusSink status = [this](const QString& text) { operator_->setStatusText(spOutcome, text); };
    for (int section = 0; section < kSectionCount; ++section) {
        models_[section] = new DashboardModel(dashboard_, section, this);
        // Cell editing waits while a command runs, so the grid shows what the command works on.
        grids_[section] = new DashboardGrid(
            models_[section], [this] { return expertMode_ && !runner_->busy(); }, status);
        grids_[section]->setObjectName(QLatin1String(kGridNames[section]));
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(kPageNames[section]));
        auto* pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(grids_[section], 1);
        if (section == snMainData) {
            gauge_ = new PartLifeGauge(page);
            pageLayout->addWidget(gauge_, 0, Qt::AlignTop);
        }
        gridHost_->addTab(page, QLatin1String(kPageCaptions[section]));
        gridHost_->setTabVisible(section, dashboard_.sectionVisible[section]);
    }
    gridHost_->setCurrentIndex(snMainData);
    gridHost_->setCornerWidget(new ValueStateLegend(gridHost_), Qt::TopRightCorner);
    // The gauge follows CL and CT whatever changed them.
    connect(models_[snMainData], &QAbstractItemModel::dataChanged, this,
            [this] { gauge_->showPartLife(partLifeOf(dashboard_.grid(snMainData))); });
    gridButtons_ = new GridButtonBar(pane);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(gridHost_, 1);
    layout->addWidget(gridButtons_);
    return pane;
}

void MainWindow::buildStatusBar()
{
    auto* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("JvStatusBar1"));
    bar->setSizeGripEnabled(false);
    // Each of the first three panels is as wide as the longest text it shows, in its font.
    const std::array<QStringList, 4> widest{
        QStringList{QStringLiteral("DISCONNECTED"), QStringLiteral("CONNECTED")},
        QStringList{QStringLiteral("EXPERT MODE"), QStringLiteral("USER MODE")},
        QStringList{QStringLiteral("TAG UID: E00401508C3D2700")}, QStringList{}};
    const std::array<const char*, 4> texts{"DISCONNECTED", "USER MODE", "TAG UID: ?", ""};
    for (int panel = 0; panel < 4; ++panel) {
        auto* label = new PanelLabel(QLatin1String(texts[panel]), widest[panel]);
        label->setObjectName(QStringLiteral("JvStatusBar1Panel%1").arg(panel));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[panel] = label;
        bar->addWidget(label, widest[panel].isEmpty() ? 1 : 0);
    }
    panels_[spMode]->setAlignment(Qt::AlignCenter);
    central_ = new CentralUploadStatus(bar, this);
    setStatusBar(bar);
}

void MainWindow::restoreWindowSettings()
{
    const QByteArray geometry = openToolSettings().value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    side_->setToolTip(QStringLiteral("KORVANE RFID %1 - RFID TAG Application").arg(fileVersionText()));
    gridButtons_->blockReads->setChecked(readModeSetting() == ReadMode::Blocks);
}

void MainWindow::connectControls()
{
    connect(connection_, &ReaderConnection::portChosen, this, &MainWindow::applyControlStates);
    connect(connection_, &ReaderConnection::portClosed, this, [this] {
        controls_.checkTagPresence = false;
        controls_.expertButton = false;
        controls_.gridButtons = false;
    });
    connect(side_->readUidButton, &QPushButton::clicked, this, [this] { runCommand(identifyTag); });
    connect(side_->expertButton, &QPushButton::clicked, this, &MainWindow::btnEnableExpertClick);
    connect(side_->xmlReadButton, &QPushButton::clicked, this, &MainWindow::btnXMLReadClick);
    connect(side_->xmlWriteButton, &QPushButton::clicked, this, &MainWindow::btnXMLWriteClick);
    connect(side_->historyButton, &QPushButton::clicked, this, &MainWindow::btnHistoryClick);
    connect(side_->stationButton, &QPushButton::clicked, this, &MainWindow::btnStationClick);
    connect(side_->clearParameterButton, &QPushButton::clicked, this, [this] { runClear(clearParameterContent); });
    connect(side_->clearSectionButton, &QPushButton::clicked, this, [this] { runClear(clearSectionContent); });
    connect(side_->clearFullButton, &QPushButton::clicked, this, [this] { runClear(clearFullContent); });
    connect(output_->clearButton(), &QPushButton::clicked, this, &MainWindow::btnPulisciClick);
    connect(output_->saveConsoleButton(), &QPushButton::clicked, this, &MainWindow::saveConsole);
    connect(gridHost_, &QTabWidget::currentChanged, this, [this](int page) { dashboard_.activeSection = page; });
    connect(runner_, &CommandRunner::busyChanged, this, &MainWindow::applyControlStates);
    connect(runner_, &CommandRunner::commandFinished, this, &MainWindow::onCommandFinished);
    connectCommandButtons();
}

void MainWindow::connectCommandButtons()
{
    const struct {
        QPushButton* button;
        CommandResult (*command)(CommandContext&);
        bool writes;
        // With "only changed values", the changes are shown and confirmed first.
        bool confirmChanges;
    } commands[] = {
        {gridButtons_->readParameter, readParameterCommand, false, false},
        {gridButtons_->readSection, readSectionCommand, false, false},
        {gridButtons_->readAllSections, readAllSectionsCommand, false, false},
        {gridButtons_->writeParameter, writeParameterCommand, true, false},
        {gridButtons_->writeSection, writeSectionCommand, true, true},
        {gridButtons_->writeAllSections, writeAllSectionsCommand, true, true},
    };
    for (const auto& entry : commands)
        connect(entry.button, &QPushButton::clicked, this,
                [this, command = entry.command, writes = entry.writes, confirm = entry.confirmChanges] {
                    runCommand(command, writes, false, confirm);
                });
    connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::cancelCommand);
    // The command thread takes the read mode from the setting when a command starts.
    connect(gridButtons_->blockReads, &QCheckBox::clicked, this,
            [](bool checked) { setReadModeSetting(checked ? ReadMode::Blocks : ReadMode::PerParameter); });
}

bool MainWindow::runCommand(CommandRunner::Command command, bool writes, bool unattended, bool confirmChanges)
{
    const CommandRunner::WriteChoices choices{gridButtons_->verifyAfterWrite->isChecked(),
                                              gridButtons_->onlyChangedValues->isChecked(), unattended,
                                              confirmChanges};
    for (DashboardGrid* grid : grids_)
        grid->finishEditing();
    if (!runner_->run(std::move(command), dashboard_, connection_->tag(), choices))
        return false;
    runningWrites_.enqueue(writes);
    return true;
}

void MainWindow::onCommandFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                                   const CommandResult& result)
{
    if (!runningWrites_.isEmpty())
        runningWrites_.dequeue();
    dashboard_.tagKnowledge = knowledge;
    connection_->commandFinished(portOpen, tag);
    applyControlStates();
    output_->flushConsole();
    central_->commandFinished();
    showFailureSummary(result);
    emit commandFinished();
}

// A command that ran to its end with values that failed, or that it left out, says so in one box.
void MainWindow::showFailureSummary(const CommandResult& result)
{
    if (result.outcome != CommandOutcome::Completed || failureSummary(result).isEmpty() || result.failureShown)
        return;
    operator_->showModeless(MessageIcon::Warning, failureSummary(result).join(QStringLiteral("\r\n")));
}

void MainWindow::cancelCommand()
{
    runner_->cancel();
    operator_->answerCommandBoxes();
}

void MainWindow::btnEnableExpertClick()
{
    if (!isExpertPasswordConfigured()) {
        operator_->showMessage(MessageIcon::Information, kProgramTitle,
                    QStringLiteral("No expert mode password is configured.\r\n"
                                   "Set one from a terminal with:\r\n  korvane-rfid --set-expert-password\r\n"
                                   "It asks for the password twice and stores only its hash."));
        return;
    }
    PasswordDialog dialog(this);
    while (dialog.exec() == QDialog::Accepted) {
        expertMode_ = verifyExpertPassword(dialog.password());
        if (expertMode_)
            break;
        // A wrong password ends expert mode and says so in the dialog, which stays open for
        // another try or Cancel.
        updateModeDisplay();
        dialog.showWrongPassword();
    }
    for (int section = snMassProperties; expertMode_ && section < kSectionCount; ++section) {
        dashboard_.sectionVisible[section] = true;
        gridHost_->setTabVisible(section, true);
    }
    updateModeDisplay();
}

void MainWindow::updateModeDisplay()
{
    operator_->setStatusText(spMode, expertMode_ ? QStringLiteral("EXPERT MODE") : QStringLiteral("USER MODE"));
    if (expertMode_) {
        controls_.expertButton = false;
        controls_.writeCommands = true;
    }
    applyControlStates();
}

void MainWindow::btnXMLReadClick()
{
    const QString path = chooseXmlFile(this, false);
    if (path.isEmpty())
        return;
    importDashboardFile(path, dashboard_, *operator_);
    refreshGrids();
}

void MainWindow::btnXMLWriteClick()
{
    if (const QStringList unread = unreadValueNames(dashboard_); !unread.isEmpty()) {
        QMessageBox question(QMessageBox::Warning, kProgramTitle,
                             QStringLiteral("These values were not read from the tag and will be empty in the file: %1")
                                 .arg(unread.join(QStringLiteral(", "))),
                             QMessageBox::Cancel, this);
        question.setObjectName(QStringLiteral("boxExportUnread"));
        QPushButton* anyway = question.addButton(QStringLiteral("Export anyway"), QMessageBox::AcceptRole);
        question.setDefaultButton(QMessageBox::Cancel);
        question.exec();
        if (question.clickedButton() != anyway)
            return;
    }
    const QString path = chooseXmlFile(this, true);
    if (!path.isEmpty())
        exportDashboardFile(path, defaultTemplatePath(), dashboard_, tag().tagUIdStr, *operator_,
                            decimalPointInFilesSetting() ? FileDecimalSeparator::Point : FileDecimalSeparator::Locale);
}

// The write history; a backup chosen there is restored like a write (expert mode, connected).
void MainWindow::btnHistoryClick()
{
    const bool canWrite = controls_.writeCommands && connection_->portOpen() && !runner_->busy();
    HistoryDialog dialog(dashboard_.tagKnowledge.uid.isEmpty() ? tag().tagUIdStr : dashboard_.tagKnowledge.uid, canWrite,
                         this);
    dialog.setKnownTag(dashboard_.tagKnowledge);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosenImage())
        return;
    runCommand([image = *dialog.chosenImage()](CommandContext& context) { return restoreTagCommand(context, image); },
               true);
}

// The station runs as a write (closing the window asks first). Its dialog is not modal: the
// window's command buttons wait while it runs anyway. It runs unattended: no box holds it,
// and the window's grid keeps what it shows (the station writes dashboards of its own). One
// dialog at a time.
void MainWindow::btnStationClick()
{
    if (stationDialog_) {
        stationDialog_->raise();
        stationDialog_->activateWindow();
        return;
    }
    std::optional<StationSetup::Device> device;
    if (const QString& port = connection_->portName(); !port.isEmpty())
        device = StationSetup::Device{port, usbIdentityAt(port)};
    stationDialog_ = new StationDialog(
        device,
        {[this](CommandRunner::Command command) { return runCommand(std::move(command), true, true); },
         [this] { cancelCommand(); },
         [window = QPointer<MainWindow>(this)](const QStringList& uids) {
             if (window)
                 window->forgetTags(uids);
         }},
        this);
    stationDialog_->setAttribute(Qt::WA_DeleteOnClose);
    stationDialog_->show();
}

void MainWindow::forgetTags(const QStringList& uids)
{
    dashboard_.forgetTags(uids);
    refreshGrids();
}

void MainWindow::runClear(void (*clear)(Dashboard&, Operator&))
{
    clear(dashboard_, *operator_);
    refreshGrids();
}

// "Save console...": the console as shown, to a text file; like an export, never over a
// folder, device or FIFO, and written whole or not at all.
void MainWindow::saveConsole()
{
    const QString path = chooseFile(this, {QStringLiteral("SaveConsoleDialog"), QStringLiteral("Save console..."),
                                           QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"), true, true});
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    QString text = output_->consoleText();
    if (!text.isEmpty())
        text.append(QLatin1Char('\n'));
    QString fault = exportTargetFault(path);
    if (fault.isEmpty())
        fault = saveFileAtomically(text.toUtf8(), path);
    if (!fault.isEmpty()) {
        operator_->setStatusText(spOutcome, QStringLiteral("CONSOLE SAVING ERROR"));
        operator_->showMessage(MessageIcon::Error, kProgramTitle,
                    QStringLiteral("Impossible to save the console to \"%1\": %2").arg(name, fault));
        return;
    }
    operator_->setStatusText(spOutcome, QStringLiteral("CONSOLE SAVED TO \"%1\"").arg(name));
}

void MainWindow::btnPulisciClick()
{
    output_->clearConsole();
    output_->setViewerText(QString());
    operator_->setProgress(0);
}

void MainWindow::refreshGrids()
{
    for (DashboardModel* model : models_)
        model->refreshAll();
}

void MainWindow::setControlState(Control control, bool enabled)
{
    switch (control) {
    case Control::CheckTagPresence: controls_.checkTagPresence = enabled; break;
    case Control::ReadCommands: controls_.readCommands = enabled; break;
    case Control::ExpertButton: controls_.expertButton = enabled; break;
    case Control::WriteCommands: controls_.writeCommands = enabled; break;
    case Control::GridButtons: controls_.gridButtons = enabled; break;
    }
    applyControlStates();
}

void MainWindow::applyControlStates()
{
    // The window's own focus widget: it is kept while another window (a box) is active.
    QWidget* hadFocus = focusWidget();
    const bool idle = !runner_->busy();
    side_->connectButton->setEnabled(!connection_->portName().isEmpty() && idle);
    // Import and clearing change the dashboard: they wait for the running command.
    for (QPushButton* button : {side_->xmlReadButton, side_->clearParameterButton, side_->clearSectionButton,
                                side_->clearFullButton})
        button->setEnabled(idle);
    side_->readUidButton->setEnabled(controls_.checkTagPresence && idle);
    side_->stationButton->setEnabled(controls_.writeCommands && connection_->portOpen() && idle);
    side_->expertButton->setEnabled(controls_.expertButton);
    gridButtons_->setEnabled(controls_.gridButtons);
    for (QPushButton* button : {gridButtons_->readParameter, gridButtons_->readSection, gridButtons_->readAllSections})
        button->setEnabled(controls_.readCommands && idle);
    for (QPushButton* button : {gridButtons_->writeParameter, gridButtons_->writeSection, gridButtons_->writeAllSections})
        button->setEnabled(controls_.writeCommands && idle);
    cancelButton_->setEnabled(!idle);
    if (idle)
        returnFocus();
    else
        parkFocus(hadFocus);
}

void MainWindow::parkFocus(QWidget* hadFocus)
{
    if (!hadFocus || hadFocus->isEnabled() || !isAncestorOf(hadFocus) || parkedFocus_)
        return;
    parkedFocus_ = hadFocus;
    movedFocus_ = focusWidget();
}

// Only when the focus is still where Qt moved it: a control the operator chose since keeps it.
void MainWindow::returnFocus()
{
    if (!parkedFocus_)
        return;
    if (parkedFocus_->isEnabled() && parkedFocus_->isVisible() && focusWidget() == movedFocus_)
        parkedFocus_->setFocus(Qt::OtherFocusReason);
    parkedFocus_ = nullptr;
    movedFocus_ = nullptr;
}

void MainWindow::toggleOutputPanel()
{
    // The splitter's handle follows the panel's visibility.
    output_->setVisible(!output_->isVisible());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Every key reaches this window's QWindow once, whichever control has the focus.
    if (event->type() == QEvent::KeyPress && watched == windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_T && modifiers == (Qt::ControlModifier | Qt::AltModifier) &&
            QApplication::mouseButtons() == Qt::NoButton)
            toggleOutputPanel();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeOnSignal()
{
    closingOnSignal_ = true;
    // An open box or question of the window's own is answered with Cancel first; the window
    // closes once its event loop is back.
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->reject();
    for (QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog))
            dialog->hide();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closingOnSignal_ && (askingToClose_ || (writeRunning() && !closeDuringWriteConfirmed()))) {
        event->ignore();
        return;
    }
    runner_->beginShutdown();
    // A command waiting for a box's answer holds its thread: answer Cancel, so that it ends.
    operator_->answerCommandBoxes();
    runner_->shutdown();
    for (QMessageBox* box : findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly))
        box->close();
    openToolSettings().setValue(kGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

bool MainWindow::closeDuringWriteConfirmed()
{
    askingToClose_ = true;
    QMessageBox question(QMessageBox::Warning, kProgramTitle,
                         QStringLiteral("A write is running: closing now may leave the tag incomplete. Close anyway?"),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Cancel);
    const bool close = question.exec() == QMessageBox::Ok;
    askingToClose_ = false;
    return close;
}

} // namespace korvane
