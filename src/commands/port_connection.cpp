#include "commands/commands.h"

#include <QElapsedTimer>

namespace korvane {

void connectReader(ReaderLink& link, const QString& portName)
{
    Operator& op = link.op();
    link.serial().open(portName);
    op.setStatusText(spConnection, QStringLiteral("CONNECTED"));
    op.clearConsole();
    queryBaudRate(link);
    op.setControlEnabled(Control::CheckTagPresence, true);
    op.setControlEnabled(Control::GridButtons, true);
}

void disconnectReader(ReaderLink& link)
{
    Operator& op = link.op();
    link.serial().close();
    op.setStatusText(spConnection, QStringLiteral("DISCONNECTED"));
    op.setControlEnabled(Control::CheckTagPresence, false);
    op.setControlEnabled(Control::ExpertButton, false);
    op.setControlEnabled(Control::GridButtons, false);
}

void queryBaudRate(ReaderLink& link)
{
    const Answer answer = link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs,
                                        Reporting::Silent);
    if (answer.ok() && parseBaudDigit(answer.frame) == 7) {
        link.op().appendConsole(QStringLiteral("\r\nBAUDRATE IS ALREADY SET TO 115200"));
        return;
    }
    // A failed switch is tried once more; a second failure goes to the caller.
    try {
        switchBaudRate(link);
    } catch (const PortError&) {
        switchBaudRate(link);
    }
}

void switchBaudRate(ReaderLink& link)
{
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    link.serial().setBaudRate(19200);
    const bool acknowledged =
        link.transact(frames::baudRateSwitch, {AnswerShape::Acknowledgement}, kExchangeWaitMs, Reporting::TraceOnly).ok();
    link.serial().setBaudRate(115200);
    // The reader changes its rate after answering: the next frame waits the switch's whole wait.
    link.pause(int(kExchangeWaitMs - sinceSwitch.elapsed()));
    link.op().appendConsole(acknowledged ? QStringLiteral("\r\nBAUDRATE WAS 19200 NOW IS 115200")
                                         : QStringLiteral("\r\nBAUDRATE SWITCH NOT ACKNOWLEDGED: the reader may not run at 115200"));
}

} // namespace korvane
