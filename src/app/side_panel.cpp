/*
 * Builds the side panel and the grid's button bar. SidePanel stacks the logo, the port selector
 * with its refresh button and the captioned buttons in one column, and a stretch pushes the three
 * clear buttons to the bottom. GridButtonBar puts three read buttons, a column of option check
 * boxes and three write buttons in one row. Both only create and lay out their controls and expose
 * them as public pointers, leaving the wiring to whoever holds them. PortBox says when its popup
 * is about to open and keeps each port's path as item data beside its summary text.
 */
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

// No size is fixed here: every control takes the size its caption needs in the desktop's font,
// and the panels follow, so that a larger font never cuts a caption.

void PortBox::showPopup()
{
    // Emitted before the popup opens, so that a slot connected directly can refill the items
    // before the list is drawn.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

void PortBox::addPort(const SerialPortDescription& port)
{
    const QString text = port.summary();
    // The path is the item's data and the summary its text. The same summary as tooltip shows the
    // whole of a text that the narrow box cuts.
    addItem(text, port.path);
    setItemData(count() - 1, text, Qt::ToolTipRole);
}

SidePanel::SidePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("jvpLateral"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // As wide as its longest caption; the desktop's own background, light or dark.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    // This becomes the widget's own layout, which addButton() reaches through layout(), so buttons
    // appear in the order they are added.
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
    // Sized for about ten characters plus an icon instead of the longest item, so that a long
    // device path does not widen the panel.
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
    // The letter after & is the Alt shortcut; within this panel each button uses a different
    // letter.
    connectButton = addButton(QStringLiteral("btnDisConnect"), QStringLiteral("&CONNECT"));
    readUidButton = addButton(QStringLiteral("btnReadUID"), QStringLiteral("CHECK TA&G PRESENCE"));
    expertButton = addButton(QStringLiteral("btnEnableExpert"), QStringLiteral("ENABLE E&XPERT MODE"));
    // The gap separates the connection buttons from the file and history buttons below.
    layout->addSpacing(12);
    xmlReadButton = addButton(QStringLiteral("btnXMLRead"), QStringLiteral("XML &IMPORT"));
    xmlWriteButton = addButton(QStringLiteral("btnXMLWrite"), QStringLiteral("XML &EXPORT"));
    historyButton = addButton(QStringLiteral("btnHistory"), QStringLiteral("HISTOR&Y"));
    stationButton = addButton(QStringLiteral("btnStation"), QStringLiteral("&STATION"));
    // The stretch takes all spare height, so the clear buttons sit at the bottom, away from the
    // others.
    layout->addStretch(1);
    clearParameterButton = addButton(QStringLiteral("btnClearParCont"), QStringLiteral("CLEAR P&ARAMETER CONTENT"));
    clearSectionButton = addButton(QStringLiteral("btnClearSectCont"), QStringLiteral("CLEAR SECTIO&N CONTENT"));
    clearFullButton = addButton(QStringLiteral("btnClearFullCont"), QStringLiteral("CLEAR F&ULL CONTENT"));
}

QPushButton* SidePanel::addButton(const QString& name, const QString& caption)
{
    // Only valid once the constructor has set the vertical layout, since the button is appended to
    // layout().
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    layout()->addWidget(button);
    return button;
}

GridButtonBar::GridButtonBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pGridButtons"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    readParameter = addSpeedButton(QStringLiteral("jvsbReadParameter"), QStringLiteral("&Read Parameter"));
    readSection = addSpeedButton(QStringLiteral("jvsbReadSection"), QStringLiteral("Rea&d Section"));
    readAllSections = addSpeedButton(QStringLiteral("jvsbReadAllSections"), QStringLiteral("Read A&LL Sections"));
    // The spare width goes here, between the read group and the rest, which are all packed to the
    // right.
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
        // For example, a 10 pt font becomes 9 pt.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        option->setFont(small);
    }
    layout->addLayout(options);
    writeParameter = addSpeedButton(QStringLiteral("jvsbWriteParameter"), QStringLiteral("Write &Parameter"));
    writeSection = addSpeedButton(QStringLiteral("jvsbWriteSection"), QStringLiteral("Write Secti&on"));
    writeAllSections = addSpeedButton(QStringLiteral("jvsbWriteAllSections"), QStringLiteral("&Write ALL Sections"));
}

QPushButton* GridButtonBar::addSpeedButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // As tall as the bar of options beside them, as speed buttons are.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout()->addWidget(button);
    return button;
}

} // namespace korvane
