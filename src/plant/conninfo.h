#pragma once

#include <QString>

namespace korvane {

// Where the central database's connection string comes from, first found wins: the --db option,
// the KORVANE_DB environment variable, the `database` setting. Empty: no central database, the
// tool keeps everything in its local files.
struct DatabaseChoice {
    QString conninfo;
    QString source; // "--db", "KORVANE_DB" or "the database setting"
};
DatabaseChoice chooseDatabase(const QString& option);

// Why the connection string (key=value pairs or a postgresql:// URI) cannot be used: it is
// malformed, or it holds a password (passwords come only through .pgpass, PGPASSWORD or a service
// file, so that none is ever stored in a setting, a command line or a trace). Empty when it can.
// The text never repeats any part of the string.
QString conninfoProblem(const QString& conninfo);

} // namespace korvane
