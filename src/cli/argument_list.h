#pragma once

#include "cli/exit_codes.h"

#include <QStringList>

namespace korvane::cli {

// The remaining command-line words, taken from the front.
class ArgumentList {
public:
    explicit ArgumentList(QStringList words) : words_(std::move(words)) {}

    bool atEnd() const { return words_.isEmpty(); }
    QString peek() const { return words_.value(0); }
    QString take() { return words_.takeFirst(); }
    // The value after an option; a usage failure when it is missing.
    QString takeValue(const QString& option);
    // A usage failure naming the first word nobody understood.
    [[noreturn]] void rejectNext() const;

private:
    QStringList words_;
};

} // namespace korvane::cli
