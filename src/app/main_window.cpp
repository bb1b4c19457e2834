#include "app/main_window.h"

#include "app/dashboard_grid.h"
#include "app/dashboard_model.h"
#include "app/output_panel.h"
#include "app/password_dialog.h"
#include "app/side_panel.h"
#include "operations/expert_password.h"
#include "operations/settings.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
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
void reopenPort(ReaderLink& link, const QString& portName)
{
    link.serial().close();
    try {
        link.serial().open(portName);
    } catch (const PortError&) {
        // The old port is closed and the new one failed: the window must not claim a connection.
        disconnectReader(link);
        throw;
    }
}

} // namespace

MainWindow::MainWindow(const QStringList& extraPorts, QWidget* parent)
    : QMainWindow(parent), dashboard_(makeDashboard())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProgramTitle);
    buildLayout();
    runner_ = new CommandRunner(this, *this, this);
    connectControls();
    fillPortBox(extraPorts);
    applyControlStates();
    restoreWindowSettings();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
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
    progress_->setFixedHeight(24);
    progress_->setTextVisible(false);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(splitter_, 1);
    layout->addWidget(progress_);
    setCentralWidget(central);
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
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(grids_[section]);
        gridHost_->addTab(page, QLatin1String(kPageCaptions[section]));
        gridHost_->setTabVisible(section, dashboard_.sectionVisible[section]);
    }
    gridHost_->setCurrentIndex(snMainData);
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
    const std::array<int, 4> widths{100, 100, 250, 0};
    const std::array<const char*, 4> texts{"DISCONNECTED", "USER MODE", "TAG UID: ?", ""};
    for (int panel = 0; panel < 4; ++panel) {
        auto* label = new QLabel(QLatin1String(texts[panel]));
        label->setObjectName(QStringLiteral("JvStatusBar1Panel%1").arg(panel));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[panel] > 0)
            label->setFixedWidth(widths[panel]);
        else
            label->setMinimumWidth(50);
        panels_[panel] = label;
        bar->addWidget(label, widths[panel] > 0 ? 0 : 1);
    }
    panels_[spMode]->setAlignment(Qt::AlignCenter);
    setStatusBar(bar);
}

void MainWindow::fillPortBox(const QStringList& extraPorts)
{
    const QSignalBlocker quiet(side_->portBox);
    side_->portBox->addItems(listSerialPorts(extraPorts));
    side_->portBox->setCurrentIndex(-1);
    const QString preferred = extraPorts.isEmpty() ? lastPortSetting() : extraPorts.front();
    const int index = side_->portBox->findText(preferred);
    if (index < 0)
        return;
    side_->portBox->setCurrentIndex(index);
    portName_ = preferred;
    side_->portBox->setToolTip(portName_);
}

void MainWindow::restoreWindowSettings()
{
    const QByteArray geometry = openToolSettings().value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    side_->setToolTip(QStringLiteral("KORVANE RFID %1 - RFID TAG Application").arg(fileVersionText()));
}

void MainWindow::connectControls()
{
    connect(side_->portBox, &QComboBox::currentIndexChanged, this, &MainWindow::cbComPortChange);
    connect(side_->connectButton, &QPushButton::clicked, this, &MainWindow::btnDisConnectClick);
    connect(side_->readUidButton, &QPushButton::clicked, this, [this] { runCommand(identifyTag); });
    connect(side_->expertButton, &QPushButton::clicked, this, &MainWindow::btnEnableExpertClick);
    connect(side_->xmlReadButton, &QPushButton::clicked, this, &MainWindow::btnXMLReadClick);
    connect(side_->xmlWriteButton, &QPushButton::clicked, this, &MainWindow::btnXMLWriteClick);
    connect(side_->clearParameterButton, &QPushButton::clicked, this, [this] { runClear(clearParameterContent); });
    connect(side_->clearSectionButton, &QPushButton::clicked, this, [this] { runClear(clearSectionContent); });
    connect(side_->clearFullButton, &QPushButton::clicked, this, [this] { runClear(clearFullContent); });
    connect(output_->clearButton(), &QPushButton::clicked, this, &MainWindow::btnPulisciClick);
    connect(gridHost_, &QTabWidget::currentChanged, this, [this](int page) { dashboard_.activeSection = page; });
    connect(runner_, &CommandRunner::busyChanged, this, &MainWindow::applyControlStates);
    connect(runner_, &CommandRunner::commandFinished, this, &MainWindow::onCommandFinished);
    connectCommandButtons();
}

void MainWindow::connectCommandButtons()
{
    const std::array<std::pair<QPushButton*, CommandResult (*)(CommandContext&)>, 6> commands{{
        {gridButtons_->readParameter, readParameterCommand},
        {gridButtons_->readSection, readSectionCommand},
        {gridButtons_->readAllSections, readAllSectionsCommand},
        {gridButtons_->writeParameter, writeParameterCommand},
        {gridButtons_->writeSection, writeSectionCommand},
        {gridButtons_->writeAllSections, writeAllSectionsCommand},
    }};
    for (const auto& [button, command] : commands)
        connect(button, &QPushButton::clicked, this, [this, command = command] { runCommand(command); });
    connect(gridButtons_->cancel, &QPushButton::clicked, runner_, &CommandRunner::cancel);
}

void MainWindow::runCommand(CommandRunner::Command command)
{
    runner_->run(std::move(command), dashboard_, tag_, gridButtons_->verifyAfterWrite->isChecked());
}

void MainWindow::onCommandFinished(bool portOpen, const TagIdentity& tag, const CommandResult&)
{
    tag_ = tag;
    portOpen_ = portOpen;
    side_->connectButton->setText(portOpen_ ? QStringLiteral("DISCONNECT") : QStringLiteral("CONNECT"));
    if (portOpen_)
        setLastPortSetting(portName_);
    applyControlStates();
    output_->flushConsole();
    emit commandFinished();
}

void MainWindow::cbComPortChange()
{
    portName_ = side_->portBox->currentText();
    // A long device path does not fit the box: the tooltip shows it whole.
    side_->portBox->setToolTip(portName_);
    applyControlStates();
    if (portOpen_ && !portName_.isEmpty())
        runCommand([name = portName_](CommandContext& context) {
            reopenPort(context.link, name);
            return context.result;
        });
}

void MainWindow::btnDisConnectClick()
{
    if (portOpen_) {
        runCommand([](CommandContext& context) {
            disconnectReader(context.link);
            return context.result;
        });
        return;
    }
    runCommand([name = portName_](CommandContext& context) {
        connectReader(context.link, name);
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
    if (dialog.exec() == QDialog::Accepted) {
        expertMode_ = verifyExpertPassword(dialog.password());
        for (int section = snMassProperties; expertMode_ && section < kSectionCount; ++section) {
            dashboard_.sectionVisible[section] = true;
            gridHost_->setTabVisible(section, true);
        }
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
    QFileDialog dialog(this, save ? QStringLiteral("Save XML file...") : QStringLiteral("Open XML file..."), QString(),
                       QStringLiteral("XML file (*.xml) (*.xml)"));
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void MainWindow::btnXMLReadClick()
{
    const QString path = chooseXmlFile(false);
    if (path.isEmpty())
        return;
    importDashboardFile(path, dashboard_, *this);
    refreshGrids();
}

void MainWindow::btnXMLWriteClick()
{
    const QString path = chooseXmlFile(true);
    if (!path.isEmpty())
        exportDashboardFile(path, defaultTemplatePath(), dashboard_, tag_.tagUIdStr, *this);
}

void MainWindow::runClear(void (*clear)(Dashboard&, Operator&))
{
    clear(dashboard_, *this);
    refreshGrids();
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
    const bool idle = !runner_->busy();
    side_->connectButton->setEnabled(!portName_.isEmpty() && idle);
    // Import and clearing change the dashboard: they wait for the running command.
    for (QPushButton* button : {side_->xmlReadButton, side_->clearParameterButton, side_->clearSectionButton,
                                side_->clearFullButton})
        button->setEnabled(idle);
    side_->readUidButton->setEnabled(controls_.checkTagPresence && idle);
    side_->expertButton->setEnabled(controls_.expertButton);
    gridButtons_->setEnabled(controls_.gridButtons);
    for (QPushButton* button : {gridButtons_->readParameter, gridButtons_->readSection, gridButtons_->readAllSections})
        button->setEnabled(controls_.readCommands && idle);
    for (QPushButton* button : {gridButtons_->writeParameter, gridButtons_->writeSection, gridButtons_->writeAllSections})
        button->setEnabled(controls_.writeCommands && idle);
    gridButtons_->cancel->setEnabled(!idle);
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

void MainWindow::closeEvent(QCloseEvent* event)
{
    runner_->beginShutdown();
    // A command waiting for a box's answer holds its thread: answer Cancel, then close again.
    if (openBox_) {
        openBox_->done(QMessageBox::Cancel);
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    runner_->shutdown();
    openToolSettings().setValue(kGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

void MainWindow::appendConsole(const QString& line)
{
    output_->appendConsole(line);
}

void MainWindow::clearConsole()
{
    output_->clearConsole();
}

void MainWindow::setStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= int(panels_.size()))
        return;
    // Entry texts carry U+0000 fillers: the panel shows what precedes the first.
    panels_[panel]->setText(text.left(text.indexOf(QChar(0))));
}

void MainWindow::setProgress(int position)
{
    progress_->setValue(std::clamp(position, 0, 100));
}

void MainWindow::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok, this);
    execBox(box);
}

int MainWindow::execBox(QMessageBox& box)
{
    openBox_ = &box;
    const int answer = box.exec();
    openBox_ = nullptr;
    return answer;
}

bool MainWindow::confirm(Question, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? kProgramTitle : title, text, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    return execBox(box) == QMessageBox::Ok;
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
