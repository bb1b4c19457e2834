#include "cli/cli_operator.h"

#include <cstdio>

namespace korvane::cli {

namespace {

QString oneLine(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).trimmed();
}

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

void printLine(const char* word, const QString& text)
{
    std::fprintf(stderr, "korvane-rfid-cli: %s: %s\n", word, oneLine(text).toLocal8Bit().constData());
}

} // namespace

void printError(const QString& text)
{
    printLine("error", text);
}

CliOperator::CliOperator(const QString& tracePath)
{
    if (tracePath.isEmpty())
        return;
    trace_ = std::make_unique<QFile>(tracePath);
    if (!trace_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw CliFailure{exitUsage,
                         QStringLiteral("cannot write the trace file %1: %2").arg(tracePath, trace_->errorString())};
}

void CliOperator::appendConsole(const QString& line)
{
    if (!trace_)
        return;
    QString text = line;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    trace_->write(text.toLatin1() + '\n');
    trace_->flush();
}

void CliOperator::showMessage(MessageIcon icon, const QString&, const QString& text)
{
    printLine(iconWord(icon), text);
}

bool CliOperator::confirm(Question question, MessageIcon, const QString&, const QString&)
{
    if (question == Question::CounterReset) {
        if (!counterResetAllowed_)
            printLine("warning", QStringLiteral("counter not reset: give --reset-counters to reset it"));
        return counterResetAllowed_;
    }
    return question == Question::ImportOverwrite && importConfirmed_;
}

} // namespace korvane::cli
