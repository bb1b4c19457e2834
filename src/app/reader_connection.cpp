#include "app/reader_connection.h"

#include "app/reader_watch.h"
#include "app/side_panel.h"
#include "access/settings.h"
#include "log/session_log.h"
#include "reader/serial_ports.h"

#include <QAbstractButton>
#include <QTime>

namespace korvane {

namespace {

const QString kReaderUnplugged = QStringLiteral("READER UNPLUGGED: waiting for it to come back");
const QString kReaderReconnected = QStringLiteral("READER RECONNECTED");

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

CommandResult disconnectCommand(CommandContext& context)
{
    disconnectReader(context.link, context.op);
    return context.result;
}

} // namespace

ReaderConnection::ReaderConnection(const Controls& controls, const QStringList& extraPorts, Run run,
                                   std::function<bool()> idle, ConsoleSink& console, StatusDisplay& status,
                                   QObject* parent)
    : QObject(parent), controls_(controls), extraPorts_(extraPorts), run_(std::move(run)), console_(console),
      status_(status), watch_(new ReaderWatch(std::move(idle), this))
{
    connect(controls_.portBox, &QComboBox::currentIndexChanged, this, &ReaderConnection::choosePort);
    connect(controls_.portBox, &PortBox::aboutToShowPopup, this, &ReaderConnection::refreshPortList);
    connect(controls_.refreshPorts, &QAbstractButton::clicked, this, &ReaderConnection::refreshPortList);
    connect(controls_.connectButton, &QAbstractButton::clicked, this, &ReaderConnection::connectOrDisconnect);
    connectReaderWatch();
    fillPortBox();
}

// The port given on the command line, else the last connection's: where its USB device is now.
void ReaderConnection::fillPortBox()
{
    const QList<SerialPortDescription> ports = describeSerialPorts(extraPorts_);
    listPorts(ports);
    const QString preferred = extraPorts_.isEmpty()
                                  ? rememberedPort(ports, lastPortSetting(), lastPortUsbIdentitySetting())
                                  : extraPorts_.front();
    const int index = controls_.portBox->findPath(preferred);
    if (index < 0)
        return;
    const QSignalBlocker quiet(controls_.portBox);
    controls_.portBox->setCurrentIndex(index);
    portName_ = preferred;
    controls_.portBox->setToolTip(controls_.portBox->currentText());
}

// Lists the ports anew (when the list opens, and on demand) without changing the choice: the
// chosen port stays listed even when the system no longer lists it.
void ReaderConnection::refreshPortList()
{
    listPorts(describeSerialPorts(extraPorts_));
}

void ReaderConnection::listPorts(const QList<SerialPortDescription>& ports)
{
    PortBox* box = controls_.portBox;
    const QSignalBlocker quiet(box);
    box->clear();
    for (const SerialPortDescription& port : ports)
        box->addPort(port);
    if (!portName_.isEmpty() && box->findPath(portName_) < 0)
        box->addPort({portName_, {}, {}, {}, std::nullopt, std::nullopt});
    box->setCurrentIndex(box->findPath(portName_));
}

// The watch closes the port of a reader that has gone and reopens it when it is back.
void ReaderConnection::connectReaderWatch()
{
    connect(watch_, &ReaderWatch::gone, this, [this] { run_(disconnectCommand); });
    connect(watch_, &ReaderWatch::back, this, [this](const QString& path) {
        // A USB reader may come back at another path: the selector follows it.
        portName_ = path;
        refreshPortList();
        controls_.portBox->setToolTip(controls_.portBox->currentText());
        run_([path, sayFailure = watch_->failedReopenings() == 0](CommandContext& context) {
            return reopenWatchedReader(context, path, sayFailure);
        });
    });
}

void ReaderConnection::choosePort()
{
    portName_ = controls_.portBox->currentPath();
    // A long device path does not fit the box: the tooltip shows it whole.
    controls_.portBox->setToolTip(controls_.portBox->currentText());
    // Another port is another reader: the one watched so far is no longer awaited.
    watch_->stop();
    emit portChosen();
    if (portOpen_ && !portName_.isEmpty())
        run_([name = portName_](CommandContext& context) {
            reopenPort(context.link, context.op, name);
            return context.result;
        });
}

void ReaderConnection::connectOrDisconnect()
{
    if (portOpen_) {
        watch_->stop();
        run_(disconnectCommand);
        return;
    }
    run_([name = portName_](CommandContext& context) {
        connectReader(context.link, context.op, name);
        return context.result;
    });
}

void ReaderConnection::commandFinished(bool portOpen, const TagIdentity& tag)
{
    tag_ = tag;
    portOpen_ = portOpen;
    if (portOpen_) {
        showConnected();
    } else {
        showDisconnected();
        readerPortClosed();
    }
}

// The port is open: a port opened just now is watched and remembered for the next start.
void ReaderConnection::showConnected()
{
    controls_.connectButton->setText(QStringLiteral("DIS&CONNECT"));
    if (watch_->connected())
        return;
    const QString identity = usbIdentityAt(portName_);
    logSession(QStringLiteral("connected to %1").arg(controls_.portBox->currentText()));
    watch_->watch(portName_, identity);
    setLastPortSetting(portName_, identity);
}

// A closed port, whether the operator closed it or it failed: the state DISCONNECT leaves.
void ReaderConnection::showDisconnected()
{
    controls_.connectButton->setText(QStringLiteral("&CONNECT"));
    status_.setStatusText(spConnection, QStringLiteral("DISCONNECTED"));
    emit portClosed();
}

void ReaderConnection::readerPortClosed()
{
    if (watch_->portClosed() != ReaderWatch::Closed::Unplugged)
        return;
    console_.appendConsole(QStringLiteral("\r\n") + kReaderUnplugged);
    status_.setStatusText(spOutcome, kReaderUnplugged);
}

} // namespace korvane
