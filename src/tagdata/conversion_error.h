#pragma once

#include <QString>
#include <stdexcept>

namespace korvane {

// A value that cannot be converted between tag bytes, frame fields and cell texts.
// The operation that asked for the conversion catches it, reports it and goes on.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace korvane
