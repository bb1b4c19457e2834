#include "cli/cli_operator.h"

#include "cli/terminal_output.h"
#include "reader/session_log.h"

#include <QCoreApplication>
#include <QTime>

#include <QDir>
#include <QFileInfo>

namespace korvane::cli {

namespace {

const char* iconWord(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return "error";
    case MessageIcon::Warning:
        return "warning";
    case MessageIcon::Question:
        return "question";
    case MessageIcon::Information:
        break;
    }
    return "info";
}

// A console line as the trace file holds it: a leading CR LF (the console's empty line before
// a block) stays a line break, everything else is escaped; the line starts with the time of day.
QByteArray traceLine(const QString& line)
{
    QByteArray bytes;
    QStringView rest(line);
    while (rest.startsWith(QLatin1String("\r\n"))) {
        bytes += '\n';
        rest = rest.mid(2);
    }
    const QString stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz "));
    return bytes + (stamp + escapeControlChars(rest.toString())).toUtf8() + '\n';
}

// The path with links and "." or ".." resolved; for a file not yet there, its folder's.
QString canonicalPathOf(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName());
}

} // namespace

void refuseTraceOnto(const QString& tracePath, const QString& path, const QString& option)
{
    if (tracePath.isEmpty() || path.isEmpty() || canonicalPathOf(tracePath) != canonicalPathOf(path))
        return;
    throw CliFailure{exitUsage,
                     QStringLiteral("--trace %1 is the file of %2 %3: the trace would overwrite it; nothing was done")
                         .arg(tracePath, option, path)};
}

CliOperator::CliOperator(const QString& tracePath)
{
    if (tracePath.isEmpty())
        return;
    trace_ = std::make_unique<QFile>(tracePath);
    if (!trace_->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CliFailure{exitUsage,
                         QStringLiteral("cannot write the trace file %1: %2").arg(tracePath, trace_->errorString())};
    // The trace starts as the session log does: program, version, start time, command line.
    QByteArray header;
    for (const QString& line : sessionHeader(QStringLiteral("korvane-rfid-cli"), QCoreApplication::arguments()))
        header += line.toUtf8() + '\n';
    writeTrace(header);
}

void CliOperator::appendConsole(const QString& line)
{
    logSession(line);
    if (trace_ && !traceFailed_)
        writeTrace(traceLine(line));
}

void CliOperator::writeTrace(const QByteArray& bytes)
{
    if (trace_->write(bytes) == bytes.size() && trace_->flush())
        return;
    traceFailed_ = true;
    printError(QStringLiteral("the trace file %1 could not be written: %2; the trace is incomplete")
                   .arg(trace_->fileName(), trace_->errorString()));
}

void CliOperator::setStatusText(int panel, const QString& text)
{
    if (panel == spOutcome)
        showProgress(progress_, text);
}

void CliOperator::setProgress(int percent)
{
    progress_ = percent;
    showProgress(percent, QString());
}

void CliOperator::showMessage(MessageIcon icon, const QString&, const QString& text)
{
    if (boxesTraced_) {
        appendConsole(QStringLiteral("%1: %2").arg(QLatin1String(iconWord(icon)), text));
        return;
    }
    printDiagnostic(iconWord(icon), text);
}

bool CliOperator::confirm(Question question, MessageIcon, const QString&, const QString&)
{
    if (question == Question::CounterReset) {
        if (!counterResetAllowed_)
            printWarning(QStringLiteral("counter not reset: give --reset-counters to reset it"));
        return counterResetAllowed_;
    }
    if (question == Question::OtherTag)
        return otherTagAllowed_;
    // The batch tool was told what to write on its command line.
    if (question == Question::ChangesToWrite)
        return true;
    return question == Question::ImportOverwrite && importConfirmed_;
}

} // namespace korvane::cli
