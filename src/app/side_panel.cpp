#include "app/side_panel.h"

#include "app/logo_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kSidePanelWidth = 210;
constexpr int kButtonHeight = 30;
} // namespace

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
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(new LogoWidget(this));
    auto* label = new QLabel(QStringLiteral("COM PORT SELECTION"), this);
    label->setObjectName(QStringLiteral("Label4"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    portBox = new QComboBox(this);
    portBox->setObjectName(QStringLiteral("cbComPort"));
    portBox->setEditable(false);
    portBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    portBox->setMinimumContentsLength(12);
    layout->addWidget(portBox);
    connectButton = addButton(QStringLiteral("btnDisConnect"), QStringLiteral("CONNECT"));
    readUidButton = addButton(QStringLiteral("btnReadUID"), QStringLiteral("CHECK TAG PRESENCE"));
    expertButton = addButton(QStringLiteral("btnEnableExpert"), QStringLiteral("ENABLE EXPERT MODE"));
    layout->addSpacing(18);
    xmlReadButton = addButton(QStringLiteral("btnXMLRead"), QStringLiteral("XML IMPORT"));
    xmlWriteButton = addButton(QStringLiteral("btnXMLWrite"), QStringLiteral("XML EXPORT"));
    historyButton = addButton(QStringLiteral("btnHistory"), QStringLiteral("HISTORY"));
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
    setFixedHeight(44);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    readParameter = addSpeedButton(QStringLiteral("jvsbReadParameter"), QStringLiteral("Read Parameter"));
    readSection = addSpeedButton(QStringLiteral("jvsbReadSection"), QStringLiteral("Read Section"));
    readAllSections = addSpeedButton(QStringLiteral("jvsbReadAllSections"), QStringLiteral("Read ALL Sections"));
    layout->addStretch(1);
    cancel = addSpeedButton(QStringLiteral("btnCancelCommand"), QStringLiteral("Cancel"));
    layout->addStretch(1);
    auto* choices = new QVBoxLayout;
    choices->setSpacing(0);
    verifyAfterWrite = new QCheckBox(QStringLiteral("verify after write"), this);
    verifyAfterWrite->setObjectName(QStringLiteral("chkVerifyAfterWrite"));
    choices->addWidget(verifyAfterWrite);
    onlyChangedValues = new QCheckBox(QStringLiteral("only changed values"), this);
    onlyChangedValues->setObjectName(QStringLiteral("chkOnlyChangedValues"));
    choices->addWidget(onlyChangedValues);
    layout->addLayout(choices);
    layout->addSpacing(8);
    writeParameter = addSpeedButton(QStringLiteral("jvsbWriteParameter"), QStringLiteral("Write Parameter"));
    writeSection = addSpeedButton(QStringLiteral("jvsbWriteSection"), QStringLiteral("Write Section"));
    writeAllSections = addSpeedButton(QStringLiteral("jvsbWriteAllSections"), QStringLiteral("Write ALL Sections"));
}

QPushButton* GridButtonBar::addSpeedButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setMinimumSize(124, 42);
    layout()->addWidget(button);
    return button;
}

} // namespace korvane
