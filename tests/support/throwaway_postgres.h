#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace korvane {

// A PostgreSQL server of the tests' own: initdb and pg_ctl from the newest
// /usr/lib/postgresql/<version>/bin, in a temporary folder, listening only on a Unix socket in
// that folder, scram-sha-256 password authentication for the user "korvane". When the tests
// run as root the server runs as the user nobody (PostgreSQL refuses root).
class ThrowawayPostgres {
public:
    ThrowawayPostgres();
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // Creates the folder and the cluster and starts the server; false with errorText() when not.
    bool start();
    // Stops the server (fast shutdown: open connections are dropped) or starts it again.
    bool stop();
    bool restart();
    bool running() const { return running_; }
    QString errorText() const { return error_; }

    // The password of the user "korvane"; clients take it from PGPASSWORD.
    static QString password() { return QStringLiteral("plant-test-secret"); }
    // A connection string without a password for database name.
    QString conninfo(const QString& database = QStringLiteral("postgres")) const;
    // Creates a fresh empty database and returns its name.
    QString createDatabase();

private:
    bool run(const QStringList& command, QString* output = nullptr);
    bool pgCtl(const QStringList& args);

    std::unique_ptr<QTemporaryDir> folder_;
    QString bin_;
    bool asNobody_ = false;
    bool running_ = false;
    int databases_ = 0;
    QString error_;
};

// The server of this test program, started at its first use and stopped at the program's end;
// nullptr (and *error) when it cannot be started.
ThrowawayPostgres* sharedPostgres(QString* error);

} // namespace korvane
