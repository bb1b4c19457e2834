#pragma once

#include "app/command_runner.h"
#include "commands/operator.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractButton;

namespace korvane {

class PortBox;
class ReaderWatch;
struct SerialPortDescription;

// The window's connection to the reader: the port selector's list (the system's ports and
// those given on the command line), the chosen port and whether it is open, the tag the last
// command found, CONNECT and DISCONNECT, and the watch that closes the port of an unplugged
// reader and reopens it when it is back. Its commands run through the window's runner (run);
// it tells the console and the status panels what happened to the port, and says by signals
// what the window's controls follow.
class ReaderConnection : public QObject {
    Q_OBJECT
public:
    // The controls it owns: the port selector, the button that lists the ports anew and
    // CONNECT/DISCONNECT.
    struct Controls {
        PortBox* portBox = nullptr;
        QAbstractButton* refreshPorts = nullptr;
        QAbstractButton* connectButton = nullptr;
    };
    // Posts a reader command; false when the window takes no more.
    using Run = std::function<bool(CommandRunner::Command)>;

    // extraPorts: ports given by path on the command line, listed and the first preselected;
    // idle: whether a command may run now (the watch looks only then).
    ReaderConnection(const Controls& controls, const QStringList& extraPorts, Run run, std::function<bool()> idle,
                     ConsoleSink& console, StatusDisplay& status, QObject* parent = nullptr);

    bool portOpen() const { return portOpen_; }
    // The chosen port's path, empty when none is chosen.
    const QString& portName() const { return portName_; }
    // The tag the last command left identified.
    const TagIdentity& tag() const { return tag_; }

    // A reader command has ended: the port is open or not, and the tag is the command's.
    void commandFinished(bool portOpen, const TagIdentity& tag);

signals:
    // The operator chose another port.
    void portChosen();
    // The port is closed, whether the operator closed it or it failed (also while connecting
    // or reopening).
    void portClosed();

private:
    void fillPortBox();
    void refreshPortList();
    void listPorts(const QList<SerialPortDescription>& ports);
    void connectReaderWatch();
    void choosePort();
    void connectOrDisconnect();
    void showConnected();
    void showDisconnected();
    // A port closed without the operator asking: the reader may have been unplugged.
    void readerPortClosed();

    Controls controls_;
    // Ports given by path on the command line: always listed.
    QStringList extraPorts_;
    Run run_;
    ConsoleSink& console_;
    StatusDisplay& status_;
    ReaderWatch* watch_;
    bool portOpen_ = false;
    QString portName_;
    TagIdentity tag_;
};

} // namespace korvane
