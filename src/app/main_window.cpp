#include "app/main_window.h"

#include "app/central_upload_status.h"
#include "app/dashboard_grid.h"
#include "app/dashboard_model.h"
#include "app/file_dialogs.h"
#include "app/history_dialog.h"
#include "app/output_panel.h"
#include "app/part_life_gauge.h"
#include "app/password_dialog.h"
#include "app/reader_watch.h"
#include "app/side_panel.h"
#include "app/station_dialog.h"
#include "app/value_state.h"
#include "access/expert_password.h"
#include "access/settings.h"
#include "commands/tag_image_commands.h"
#include "commands/tag_layout.h"
#include "log/session_log.h"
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

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The port selector's change while connected: the port is reopened on the new name, nothing else.
void reopenPort(ReaderLink& link, Operator& op, const QString& portName)
{
    link.serial().close();
    try {
        link.serial().open(portName);
    } catch (const PortError&) {
        // The old port is closed and the new one failed: the window must not claim a connection.
        disconnectReader(link, op);
        throw;
    }
}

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

const QString kReaderUnplugged = QStringLiteral("READER UNPLUGGED: waiting for it to come back");
const QString kReaderReconnected = QStringLiteral("READER RECONNECTED");

// The watched reader is back: its port is opened with the connect sequence of CONNECT. A
// failure shows no box, since the watch tries again a second later (a device just plugged in
// may not be ready); the first one is said on the console.
// The port counts as the reader only once it answered the connect steps and a sync marker.
CommandResult reopenWatchedReader(CommandContext& context, const QString& portName, bool sayFailure)
{
    try {
        // The console keeps what explains the unplugging; a line marks where the new connection starts.
        if (!reconnectReader(context.link, context.op, portName)) {
            if (sayFailure)
                context.op.appendConsole(
                    QStringLiteral("\r\nREADER FOUND AGAIN BUT NOT ANSWERING: %1 (trying again)").arg(portName));
            context.result.outcome = CommandOutcome::PortFailed;
            return context.result;
        }
    } catch (const PortError& error) {
        if (sayFailure)
            context.op.appendConsole(
                QStringLiteral("\r\nREADER FOUND AGAIN BUT NOT REOPENED: %1 (trying again)").arg(error.text()));
        context.result.outcome = CommandOutcome::PortFailed;
        return context.result;
    }
    context.op.appendConsole(QStringLiteral("\r\n=== %1 %2 on %3 ===")
                                 .arg(kReaderReconnected, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")),
                                      portName));
    context.op.setStatusText(spOutcome, kReaderReconnected);
    return context.result;
}

} // namespace

MainWindow::MainWindow(const QStringList& extraPorts, QWidget* parent)
    : QMainWindow(parent), dashboard_(makeDashboard()), extraPorts_(extraPorts)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProgramTitle);
    buildLayout();
    buildMenus();
    runner_ = new CommandRunner(this, *this, *this, *this, this);
    watch_ = new ReaderWatch([this] { return !runner_->busy(); }, this);
    connectControls();
    connectReaderWatch();
    fillPortBox();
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
    answerCommandBoxes();
    runner_->shutdown();
    // The grids show dashboard_, which goes before the base class's destructor hides them.
    delete takeCentralWidget();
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

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    // Cancel for a running command, beside the progress the operator watches.
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("btnCancelCommand"));
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(2);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancelButton_);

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

QWidget* MainWindow::buildGridHost()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pGrids"));
    gridHost_ = new QTabWidget(pane);
    gridHost_->setObjectName(QStringLiteral("jvpcGridHost"));
    const StatusSink status = [this](const QString& text) { setStatusText(spOutcome, text); };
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

// The port given on the command line, else the last connection's: where its USB device is now.
void MainWindow::fillPortBox()
{
    const QList<SerialPortDescription> ports = describeSerialPorts(extraPorts_);
    listPorts(ports);
    const QString preferred = extraPorts_.isEmpty()
                                  ? rememberedPort(ports, lastPortSetting(), lastPortUsbIdentitySetting())
                                  : extraPorts_.front();
    const int index = side_->portBox->findPath(preferred);
    if (index < 0)
        return;
    const QSignalBlocker quiet(side_->portBox);
    side_->portBox->setCurrentIndex(index);
    portName_ = preferred;
    side_->portBox->setToolTip(side_->portBox->currentText());
}

// Lists the ports anew (when the list opens, and on demand) without changing the choice: the
// chosen port stays listed even when the system no longer lists it.
void MainWindow::refreshPortList()
{
    listPorts(describeSerialPorts(extraPorts_));
}

void MainWindow::listPorts(const QList<SerialPortDescription>& ports)
{
    const QSignalBlocker quiet(side_->portBox);
    side_->portBox->clear();
    for (const SerialPortDescription& port : ports)
        side_->portBox->addPort(port);
    if (!portName_.isEmpty() && side_->portBox->findPath(portName_) < 0)
        side_->portBox->addPort({portName_, {}, {}, {}, std::nullopt, std::nullopt});
    side_->portBox->setCurrentIndex(side_->portBox->findPath(portName_));
}

QString MainWindow::usbIdentityAt(const QString& path) const
{
    for (const SerialPortDescription& port : describeSerialPorts(extraPorts_))
        if (port.path == path)
            return port.usbIdentity();
    return {};
}

// The watch closes the port of a reader that has gone and reopens it when it is back.
void MainWindow::connectReaderWatch()
{
    connect(watch_, &ReaderWatch::gone, this, [this] {
        runCommand([](CommandContext& context) {
            disconnectReader(context.link, context.op);
            return context.result;
        });
    });
    connect(watch_, &ReaderWatch::back, this, [this](const QString& path) {
        // A USB reader may come back at another path: the selector follows it.
        portName_ = path;
        refreshPortList();
        side_->portBox->setToolTip(side_->portBox->currentText());
        runCommand([path, sayFailure = watch_->failedReopenings() == 0](CommandContext& context) {
            return reopenWatchedReader(context, path, sayFailure);
        });
    });
}

void MainWindow::readerPortClosed()
{
    if (watch_->portClosed() != ReaderWatch::Closed::Unplugged)
        return;
    appendConsole(QStringLiteral("\r\n") + kReaderUnplugged);
    setStatusText(spOutcome, kReaderUnplugged);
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
    connect(side_->portBox, &QComboBox::currentIndexChanged, this, &MainWindow::cbComPortChange);
    connect(side_->portBox, &PortBox::aboutToShowPopup, this, &MainWindow::refreshPortList);
    connect(side_->refreshPortsButton, &QToolButton::clicked, this, &MainWindow::refreshPortList);
    connect(side_->connectButton, &QPushButton::clicked, this, &MainWindow::btnDisConnectClick);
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
    if (!runner_->run(std::move(command), dashboard_, tag_, choices))
        return false;
    runningWrites_.enqueue(writes);
    return true;
}

void MainWindow::onCommandFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                                   const CommandResult& result)
{
    if (!runningWrites_.isEmpty())
        runningWrites_.dequeue();
    tag_ = tag;
    dashboard_.tagKnowledge = knowledge;
    portOpen_ = portOpen;
    if (portOpen_) {
        side_->connectButton->setText(QStringLiteral("DIS&CONNECT"));
        if (!watch_->connected()) {
            const QString identity = usbIdentityAt(portName_);
            logSession(QStringLiteral("connected to %1").arg(side_->portBox->currentText()));
            watch_->watch(portName_, identity);
            setLastPortSetting(portName_, identity);
        }
    } else {
        showDisconnected();
        readerPortClosed();
    }
    applyControlStates();
    output_->flushConsole();
    central_->commandFinished();
    showFailureSummary(result);
    emit commandFinished();
}

// A closed port, whether the operator closed it or it failed (also while connecting or
// reopening): the window shows the state DISCONNECT leaves.
void MainWindow::showDisconnected()
{
    side_->connectButton->setText(QStringLiteral("&CONNECT"));
    setStatusText(spConnection, QStringLiteral("DISCONNECTED"));
    controls_.checkTagPresence = false;
    controls_.expertButton = false;
    controls_.gridButtons = false;
}

// A command that ran to its end with values that failed, or that it left out, says so in one box.
void MainWindow::showFailureSummary(const CommandResult& result)
{
    if (result.outcome != CommandOutcome::Completed || failureSummary(result).isEmpty() || result.failureShown)
        return;
    makeBox(MessageIcon::Warning, kProgramTitle, failureSummary(result).join(QStringLiteral("\r\n")), false)->show();
}

void MainWindow::cancelCommand()
{
    runner_->cancel();
    answerCommandBoxes();
}

void MainWindow::cbComPortChange()
{
    portName_ = side_->portBox->currentPath();
    // A long device path does not fit the box: the tooltip shows it whole.
    side_->portBox->setToolTip(side_->portBox->currentText());
    // Another port is another reader: the one watched so far is no longer awaited.
    watch_->stop();
    applyControlStates();
    if (portOpen_ && !portName_.isEmpty())
        runCommand([name = portName_](CommandContext& context) {
            reopenPort(context.link, context.op, name);
            return context.result;
        });
}

void MainWindow::btnDisConnectClick()
{
    if (portOpen_) {
        watch_->stop();
        runCommand([](CommandContext& context) {
            disconnectReader(context.link, context.op);
            return context.result;
        });
        return;
    }
    runCommand([name = portName_](CommandContext& context) {
        connectReader(context.link, context.op, name);
        return context.result;
    });
}

void MainWindow::btnEnableExpertClick()
{
    if (!isExpertPasswordConfigured()) {
        showMessage(MessageIcon::Information, kProgramTitle,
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
    setStatusText(spMode, expertMode_ ? QStringLiteral("EXPERT MODE") : QStringLiteral("USER MODE"));
    if (expertMode_) {
        controls_.expertButton = false;
        controls_.writeCommands = true;
    }
    applyControlStates();
}

QString MainWindow::chooseXmlFile(bool save)
{
    FileDialogSetup setup{QStringLiteral("OpenDialog1"), QStringLiteral("Open XML file..."),
                        QStringLiteral("XML file (*.xml)"), QString(), false, false};
    if (save) {
        setup.objectName = QStringLiteral("SaveDialog1");
        setup.title = QStringLiteral("Save XML file...");
        setup.suffix = QStringLiteral("xml");
        setup.save = true;
    }
    return chooseFile(this, setup);
}

void MainWindow::btnXMLReadClick()
{
    const QString path = chooseXmlFile(false);
    if (path.isEmpty())
        return;
    importDashboardFile(path, dashboard_, *this);
    refreshGrids();
}

// The values an export would leave empty because nobody read, typed, imported or cleared
// them (or their read failed): a whole section by its caption, else each by its name.
QStringList MainWindow::unreadValueNames() const
{
    QStringList names;
    for (int section = 0; section < kSectionCount; ++section) {
        const Grid& grid = dashboard_.grid(section);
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

void MainWindow::btnXMLWriteClick()
{
    if (const QStringList unread = unreadValueNames(); !unread.isEmpty()) {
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
    const QString path = chooseXmlFile(true);
    if (!path.isEmpty())
        exportDashboardFile(path, defaultTemplatePath(), dashboard_, tag_.tagUIdStr, *this,
                            decimalPointInFilesSetting() ? FileDecimalSeparator::Point : FileDecimalSeparator::Locale);
}

// The write history; a backup chosen there is restored like a write (expert mode, connected).
void MainWindow::btnHistoryClick()
{
    const bool canWrite = controls_.writeCommands && portOpen_ && !runner_->busy();
    HistoryDialog dialog(dashboard_.tagKnowledge.uid.isEmpty() ? tag_.tagUIdStr : dashboard_.tagKnowledge.uid, canWrite,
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
    if (!portName_.isEmpty())
        device = StationSetup::Device{portName_, usbIdentityAt(portName_)};
    stationDialog_ = new StationDialog(
        device,
        {[this](CommandRunner::Command command) { return runCommand(std::move(command), true, true); },
         [this] { cancelCommand(); }},
        this);
    stationDialog_->setAttribute(Qt::WA_DeleteOnClose);
    stationDialog_->show();
}

void MainWindow::runClear(void (*clear)(Dashboard&, Operator&))
{
    clear(dashboard_, *this);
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
        setStatusText(spOutcome, QStringLiteral("CONSOLE SAVING ERROR"));
        showMessage(MessageIcon::Error, kProgramTitle,
                    QStringLiteral("Impossible to save the console to \"%1\": %2").arg(name, fault));
        return;
    }
    setStatusText(spOutcome, QStringLiteral("CONSOLE SAVED TO \"%1\"").arg(name));
}

void MainWindow::btnPulisciClick()
{
    output_->clearConsole();
    output_->setViewerText(QString());
    setProgress(0);
}

void MainWindow::refreshGrids()
{
    for (DashboardModel* model : models_)
        model->refreshAll();
}

void MainWindow::applyControlStates()
{
    // The window's own focus widget: it is kept while another window (a box) is active.
    QWidget* hadFocus = focusWidget();
    const bool idle = !runner_->busy();
    side_->connectButton->setEnabled(!portName_.isEmpty() && idle);
    // Import and clearing change the dashboard: they wait for the running command.
    for (QPushButton* button : {side_->xmlReadButton, side_->clearParameterButton, side_->clearSectionButton,
                                side_->clearFullButton})
        button->setEnabled(idle);
    side_->readUidButton->setEnabled(controls_.checkTagPresence && idle);
    side_->stationButton->setEnabled(controls_.writeCommands && portOpen_ && idle);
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
    answerCommandBoxes();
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

void MainWindow::appendConsole(const QString& line)
{
    logSession(line);
    output_->appendConsole(QTime::currentTime(), line);
}

void MainWindow::appendConsoleAt(const QTime& made, const QString& line)
{
    logSession(line);
    output_->appendConsole(made, line);
}

void MainWindow::clearConsole()
{
    output_->clearConsole();
}

void MainWindow::exchangeTimed(qint64 elapsedMs, bool answered)
{
    output_->appendLatency(QTime::currentTime(), elapsedMs, answered);
}

void MainWindow::exchangeTimedAt(const QTime& made, qint64 elapsedMs, bool answered)
{
    output_->appendLatency(made, elapsedMs, answered);
}

void MainWindow::setStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= int(panels_.size()))
        return;
    // Entry texts carry U+0000 fillers: the panel shows what precedes the first.
    const QString shown = text.left(text.indexOf(QChar(0)));
    if (panels_[panel]->text() != shown && !shown.isEmpty())
        logSession(QStringLiteral("status: %1").arg(shown));
    panels_[panel]->setText(shown);
    if (panel == spOutcome)
        panels_[panel]->setToolTip(shown);
}

void MainWindow::setProgress(int position)
{
    progress_->setValue(std::clamp(position, 0, 100));
}

// The window's own boxes (import, clearing, expert mode) are modal: nothing runs meanwhile.
void MainWindow::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    logSession(QStringLiteral("box: %1").arg(text));
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok, this);
    box.exec();
}

bool MainWindow::confirm(Question, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    const bool ok = box.exec() == QMessageBox::Ok;
    logSession(QStringLiteral("question: %1 -> %2").arg(text, ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
    return ok;
}

QMessageBox* MainWindow::makeBox(MessageIcon icon, const QString& title, const QString& text, bool question)
{
    logSession(QStringLiteral("%1: %2").arg(question ? QStringLiteral("question") : QStringLiteral("box"), text));
    auto* box = new QMessageBox(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text,
                                question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
    if (question)
        box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::NonModal);
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    return box;
}

// A command's box leaves the window usable: Cancel and closing answer it.
void MainWindow::openCommandBox(const CommandBox& box, std::function<void(bool ok)> answered)
{
    QMessageBox* shown = makeBox(box.icon, box.title, box.text, box.question);
    commandBoxes_.append(shown);
    connect(shown, &QDialog::finished, this, [this, shown, answered = std::move(answered)](int result) {
        commandBoxes_.removeAll(shown);
        logSession(QStringLiteral("answer: %1").arg(result == QMessageBox::Ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
        answered(result == QMessageBox::Ok);
    });
    shown->show();
}

void MainWindow::answerCommandBoxes()
{
    const QList<QPointer<QMessageBox>> boxes = commandBoxes_;
    for (const QPointer<QMessageBox>& box : boxes)
        if (box)
            box->done(QMessageBox::Cancel);
}

void MainWindow::setControlEnabled(Control control, bool enabled)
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

void MainWindow::setActiveSection(int section)
{
    gridHost_->setCurrentIndex(section);
}

void MainWindow::cellTextChanged(int section, int row, int column, const QString& text)
{
    if (section >= 0 && section < kSectionCount)
        models_[section]->setCellText(row, column, text);
}

void MainWindow::valueOriginChanged(int section, int row, ValueOrigin origin)
{
    if (section >= 0 && section < kSectionCount)
        models_[section]->setOrigin(row, origin);
}

void MainWindow::setViewerText(const QString& text)
{
    output_->setViewerText(text);
}

} // namespace korvane
