#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace korvane {

// A failure of the central database, in the tool's words. Never holds a connection string or a
// password.
class PlantError : public std::exception {
public:
    enum class Kind {
        Setting,     // the connection string cannot be used (malformed, holds a password)
        Unreachable, // no connection: the server is down, refuses us, or the connection dropped
        Server,      // the server answered a statement with an error
    };

    PlantError(Kind kind, QString text) : kind_(kind), text_(std::move(text)), utf8_(text_.toUtf8()) {}

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    Kind kind_;
    QString text_;
    QByteArray utf8_;
};

} // namespace korvane
