#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace korvane {

// jvpLateral: the logo, the port selector, the connection, tag and mode buttons, the XML
// buttons and, at the bottom, the three clearing buttons.
class SidePanel : public QFrame {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);

    QComboBox* portBox;
    QPushButton* connectButton;
    QPushButton* readUidButton;
    QPushButton* expertButton;
    QPushButton* xmlReadButton;
    QPushButton* xmlWriteButton;
    QPushButton* clearParameterButton;
    QPushButton* clearSectionButton;
    QPushButton* clearFullButton;

private:
    QPushButton* addButton(const QString& name, const QString& caption);
};

// pGridButtons: the three read buttons and the "read in blocks" check box on the left, the
// write buttons on the right, and between them Cancel for a running command and the "verify
// after write" check box.
class GridButtonBar : public QFrame {
    Q_OBJECT
public:
    explicit GridButtonBar(QWidget* parent = nullptr);

    QPushButton* readParameter;
    QPushButton* readSection;
    QPushButton* readAllSections;
    QPushButton* writeParameter;
    QPushButton* writeSection;
    QPushButton* writeAllSections;
    QPushButton* cancel;
    QCheckBox* verifyAfterWrite;
    QCheckBox* blockReads;

private:
    QPushButton* addSpeedButton(const QString& name, const QString& caption);
};

} // namespace korvane
