#include "app/side_panel.h"

#include "app/logo_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Narrow and short enough that the window fits 1280 x 800 at 125 % with the console shown.
constexpr int kSidePanelWidth = 200;
constexpr int kButtonHeight = 26;
// The speed buttons' size in the window's design; a longer caption makes its button wider.
constexpr int kSpeedButtonWidth = 104;
constexpr int kSpeedButtonHeight = 42;
// Three check boxes stacked beside the buttons.
constexpr int kOptionsBarHeight = 58;
} // namespace

void PortBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

void PortBox::addPort(const SerialPortDescription& port)
{
    const QString text = port.summary();
    addItem(text, port.path);
    setItemData(count() - 1, text, Qt::ToolTipRole);
}

SidePanel::SidePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("jvpLateral"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(kSidePanelWidth);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(new LogoWidget(this));
    auto* label = new QLabel(QStringLiteral("COM PORT SELECTION"), this);
    label->setObjectName(QStringLiteral("Label4"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    portBox = new PortBox(this);
    portBox->setObjectName(QStringLiteral("cbComPort"));
    portBox->setEditable(false);
    portBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    portBox->setMinimumContentsLength(10);
    refreshPortsButton = new QToolButton(this);
    refreshPortsButton->setObjectName(QStringLiteral("btnRefreshPorts"));
    refreshPortsButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refreshPortsButton->setToolTip(QStringLiteral("List the serial ports again"));
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(4);
    portRow->addWidget(portBox, 1);
    portRow->addWidget(refreshPortsButton);
    layout->addLayout(portRow);
    connectButton = addButton(QStringLiteral("btnDisConnect"), QStringLiteral("CONNECT"));
    readUidButton = addButton(QStringLiteral("btnReadUID"), QStringLiteral("CHECK TAG PRESENCE"));
    expertButton = addButton(QStringLiteral("btnEnableExpert"), QStringLiteral("ENABLE EXPERT MODE"));
    layout->addSpacing(12);
    xmlReadButton = addButton(QStringLiteral("btnXMLRead"), QStringLiteral("XML IMPORT"));
    xmlWriteButton = addButton(QStringLiteral("btnXMLWrite"), QStringLiteral("XML EXPORT"));
    historyButton = addButton(QStringLiteral("btnHistory"), QStringLiteral("HISTORY"));
    stationButton = addButton(QStringLiteral("btnStation"), QStringLiteral("STATION"));
    layout->addStretch(1);
    clearParameterButton = addButton(QStringLiteral("btnClearParCont"), QStringLiteral("CLEAR PARAMETER CONTENT"));
    clearSectionButton = addButton(QStringLiteral("btnClearSectCont"), QStringLiteral("CLEAR SECTION CONTENT"));
    clearFullButton = addButton(QStringLiteral("btnClearFullCont"), QStringLiteral("CLEAR FULL CONTENT"));
}

QPushButton* SidePanel::addButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setMinimumHeight(kButtonHeight);
    layout()->addWidget(button);
    return button;
}

GridButtonBar::GridButtonBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pGridButtons"));
    setFixedHeight(kOptionsBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    readParameter = addSpeedButton(QStringLiteral("jvsbReadParameter"), QStringLiteral("Read Parameter"));
    readSection = addSpeedButton(QStringLiteral("jvsbReadSection"), QStringLiteral("Read Section"));
    readAllSections = addSpeedButton(QStringLiteral("jvsbReadAllSections"), QStringLiteral("Read ALL Sections"));
    layout->addStretch(1);
    // The options share one column so that the bar stays narrow.
    auto* options = new QVBoxLayout;
    options->setSpacing(0);
    blockReads = new QCheckBox(QStringLiteral("read in blocks"), this);
    blockReads->setObjectName(QStringLiteral("chkBlockReads"));
    blockReads->setToolTip(QStringLiteral("Read Section and Read ALL Sections read the tag in blocks of up to 64 bytes"));
    options->addWidget(blockReads);
    verifyAfterWrite = new QCheckBox(QStringLiteral("verify after write"), this);
    verifyAfterWrite->setObjectName(QStringLiteral("chkVerifyAfterWrite"));
    options->addWidget(verifyAfterWrite);
    onlyChangedValues = new QCheckBox(QStringLiteral("only changed values"), this);
    onlyChangedValues->setObjectName(QStringLiteral("chkOnlyChangedValues"));
    onlyChangedValues->setToolTip(QStringLiteral("A write sends only the values that differ from what the tag held at its last read"));
    options->addWidget(onlyChangedValues);
    // A slightly smaller font keeps the column narrow enough for every button's caption.
    for (QCheckBox* option : {blockReads, verifyAfterWrite, onlyChangedValues}) {
        QFont small = option->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        option->setFont(small);
    }
    layout->addLayout(options);
    writeParameter = addSpeedButton(QStringLiteral("jvsbWriteParameter"), QStringLiteral("Write Parameter"));
    writeSection = addSpeedButton(QStringLiteral("jvsbWriteSection"), QStringLiteral("Write Section"));
    writeAllSections = addSpeedButton(QStringLiteral("jvsbWriteAllSections"), QStringLiteral("Write ALL Sections"));
}

QPushButton* GridButtonBar::addSpeedButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setMinimumSize(kSpeedButtonWidth, kSpeedButtonHeight);
    layout()->addWidget(button);
    return button;
}

} // namespace korvane
