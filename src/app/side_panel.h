#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace korvane {

// jvpLateral: the logo, the port selector, the connection, tag and mode buttons, the XML
// buttons, the write history and, at the bottom, the three clearing buttons.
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
    QPushButton* historyButton;
    QPushButton* clearParameterButton;
    QPushButton* clearSectionButton;
    QPushButton* clearFullButton;

private:
    QPushButton* addButton(const QString& name, const QString& caption);
};

// pGridButtons: the three read buttons on the left, the write buttons on the right, and
// between them Cancel for a running command and the "verify after write" and "only changed
// values" check boxes.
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
    QCheckBox* onlyChangedValues;

private:
    QPushButton* addSpeedButton(const QString& name, const QString& caption);
};

} // namespace korvane
