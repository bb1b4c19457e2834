#pragma once

#include "reader/serial_ports.h"

#include <QComboBox>
#include <QFrame>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace korvane {

// cbComPort: the port selector, which says when its list is about to open. Each item shows
// what is known of its device (summary()) and holds the port's path as its data.
class PortBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

    void addPort(const SerialPortDescription& port);
    // The chosen port's path, empty when none is chosen.
    QString currentPath() const { return currentData().toString(); }
    int findPath(const QString& path) const { return findData(path); }

signals:
    void aboutToShowPopup();
};

// jvpLateral: the logo, the port selector, the connection, tag and mode buttons, the XML
// buttons, the write history and, at the bottom, the three clearing buttons.
class SidePanel : public QFrame {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);

    PortBox* portBox;
    // Lists the ports anew.
    QToolButton* refreshPortsButton;
    QPushButton* connectButton;
    QPushButton* readUidButton;
    QPushButton* expertButton;
    QPushButton* xmlReadButton;
    QPushButton* xmlWriteButton;
    QPushButton* historyButton;
    QPushButton* stationButton;
    QPushButton* clearParameterButton;
    QPushButton* clearSectionButton;
    QPushButton* clearFullButton;

private:
    QPushButton* addButton(const QString& name, const QString& caption);
};

// pGridButtons: the three read buttons on the left, the write buttons on the right, and
// between them the "read in blocks", "verify after write" and "only changed values" check boxes.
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
    QCheckBox* verifyAfterWrite;
    QCheckBox* blockReads;
    QCheckBox* onlyChangedValues;

private:
    QPushButton* addSpeedButton(const QString& name, const QString& caption);
};

} // namespace korvane
