#include "app/command_runner.h"

#include "access/settings.h"
#include "tagdata/conversion_error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcCommands, "korvane.app.commands")

CommandRunner::CommandRunner(QObject* windowContext, Operator& window, CommandBoxes& boxes, TimedConsole& console,
                             QObject* parent)
    : QObject(parent), windowContext_(windowContext), operator_(windowContext, window, boxes, console, closing_),
      link_(serial_, operator_, readerPacingSetting()), worker_(new QObject)
{
    link_.setMarkerGiveUpMs(markerGiveUpMsSetting());
    qRegisterMetaType<TagIdentity>("korvane::TagIdentity");
    qRegisterMetaType<CommandResult>("korvane::CommandResult");
    thread_.setObjectName(QStringLiteral("korvane-commands"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

CommandRunner::~CommandRunner()
{
    shutdown();
}

bool CommandRunner::run(Command command, const Dashboard& dashboard, const TagIdentity& tag, WriteChoices choices)
{
    if (closing_)
        return false;
    if (pending_++ == 0)
        emit busyChanged(true);
    QMetaObject::invokeMethod(
        worker_,
        [this, command = std::move(command), dashboard, tag, choices] { execute(command, dashboard, tag, choices); },
        Qt::QueuedConnection);
    return true;
}

void CommandRunner::execute(const Command& command, Dashboard dashboard, TagIdentity tag, WriteChoices choices)
{
    CommandResult result;
    operator_.beginCommand();
    // A Cancel pressed before the command got the thread drops the command; one pressed from
    // here on stays on the link for the command to see.
    link_.clearCancel();
    if (cancelRequested_.exchange(false)) {
        result.outcome = CommandOutcome::Cancelled;
        operator_.setStatusText(spOutcome, QStringLiteral("CANCELLED"));
    } else if (!closing_) {
        // Every choice by its name: a field added to the context never takes another's value.
        CommandContext context{link_, operator_, dashboard, tag};
        context.verifyAfterWrite = choices.verifyAfterWrite;
        context.readMode = readModeSetting();
        context.onlyChanged = choices.onlyChanged;
        context.confirmChanges = choices.confirmChanges;
        context.askBeforeErasing = !choices.unattended;
        operator_.setUnattended(choices.unattended);
        context.auditOrigin.station = stationIdSetting();
        result = runShowingFailures(command, context);
    }
    operator_.setUnattended(false);
    cancelRequested_ = false;
    // A port that failed is given up: the window then shows no connection it does not have.
    if (result.outcome == CommandOutcome::PortFailed)
        serial_.close();
    operator_.endCommand();
    const bool portOpen = serial_.isOpen();
    QMetaObject::invokeMethod(
        this,
        [this, portOpen, tag, knowledge = dashboard.tagKnowledge, result] {
            reportFinished(portOpen, tag, knowledge, result);
        },
        Qt::QueuedConnection);
}

// A failure no operation handles is shown in a box, as an unhandled error would be.
CommandResult CommandRunner::runShowingFailures(const Command& command, CommandContext& context)
{
    CommandResult result;
    try {
        result = command(context);
    } catch (const ReaderSilence& silence) {
        // The port stays open: the next command starts with a sync marker.
        qCWarning(lcCommands) << "reader silent:" << silence.text();
        result.outcome = CommandOutcome::ReaderSilent;
        operator_.showMessage(MessageIcon::Error, kProgramTitle, silence.text());
    } catch (const PortError& error) {
        qCWarning(lcCommands) << "port error:" << error.text();
        result.outcome = CommandOutcome::PortFailed;
        operator_.showMessage(MessageIcon::Error, kProgramTitle, error.text());
    } catch (const ConversionError& error) {
        qCWarning(lcCommands) << "conversion error:" << error.text();
        operator_.showMessage(MessageIcon::Error, kProgramTitle, error.text());
    } catch (const std::exception& error) {
        qCWarning(lcCommands) << "command failed:" << error.what();
        operator_.showMessage(MessageIcon::Error, kProgramTitle, QString::fromLocal8Bit(error.what()));
    }
    return result;
}

void CommandRunner::reportFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                                   const CommandResult& result)
{
    --pending_;
    emit commandFinished(portOpen, tag, knowledge, result);
    if (pending_ == 0)
        emit busyChanged(false);
}

void CommandRunner::cancel()
{
    if (!busy())
        return;
    cancelRequested_ = true;
    operator_.silenceBoxes();
    link_.requestCancel();
}

void CommandRunner::closePortAndQuit()
{
    serial_.close();
    QThread::currentThread()->quit();
}

void CommandRunner::beginShutdown()
{
    closing_ = true;
    link_.requestCancel();
}

void CommandRunner::shutdown()
{
    if (thread_.isFinished() || quitPosted_)
        return;
    beginShutdown();
    quitPosted_ = true;
    QMetaObject::invokeMethod(worker_, [this] { closePortAndQuit(); }, Qt::QueuedConnection);
    // Calls the command thread is blocked on must still be delivered; they return at once now.
    while (!thread_.wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(windowContext_, QEvent::MetaCall);
}

} // namespace korvane
