#include "commands/commands.h"


namespace korvane {

void connectReader(ReaderLink& link, const QString& portName, bool keepConsole)
{
    Operator& op = link.op();
    link.serial().open(portName);
    op.setStatusText(spConnection, QStringLiteral("CONNECTED"));
    if (!keepConsole)
        op.clearConsole();
    queryBaudRate(link);
    op.setControlEnabled(Control::CheckTagPresence, true);
    op.setControlEnabled(Control::GridButtons, true);
}

bool reconnectReader(ReaderLink& link, const QString& portName)
{
    connectReader(link, portName, true);
    return link.synchronised();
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
    {
        // No markers during the query and the switch: the reader may still run at 19200.
        const ReaderLink::ConnectSteps steps(link);
        const Answer answer = link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs,
                                            Reporting::Silent);
        if (answer.ok() && parseBaudDigit(answer.frame) == 7) {
            // The reader's answer to this query is the sync marker's answer from now on.
            link.learnMarkerAnswer(answer.frame);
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
    // One marker at 115200 learns the reader's answer and brings the line in step.
    if (!link.syncAfterConnect())
        link.op().appendConsole(QStringLiteral("\r\nTHE READER DOES NOT ANSWER THE SYNC MARKER YET"));
}

void switchBaudRate(ReaderLink& link)
{
    const qint64 switchStart = link.clock().nowMs();
    link.serial().setBaudRate(19200);
    const bool acknowledged =
        link.transact(frames::baudRateSwitch, {AnswerShape::Acknowledgement}, kExchangeWaitMs, Reporting::TraceOnly).ok();
    link.serial().setBaudRate(115200);
    // The reader changes its rate after answering: the next frame waits the switch's whole wait.
    link.pause(int(kExchangeWaitMs - (link.clock().nowMs() - switchStart)));
    link.op().appendConsole(acknowledged ? QStringLiteral("\r\nBAUDRATE WAS 19200 NOW IS 115200")
                                         : QStringLiteral("\r\nBAUDRATE SWITCH NOT ACKNOWLEDGED: the reader may not run at 115200"));
}

} // namespace korvane
