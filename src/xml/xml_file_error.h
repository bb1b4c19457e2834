#pragma once

#include <QString>
#include <stdexcept>

namespace korvane {

// A dashboard file or template that cannot be read or written; the reason is for the log.
class XmlFileError : public std::runtime_error {
public:
    explicit XmlFileError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromStdString(what()); }
};

} // namespace korvane
