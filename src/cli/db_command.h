#pragma once

#include "cli/command_line.h"
#include "safety/audit_trail.h"
#include "plant/central_history.h"
#include "plant/plant_connection.h"

#include <memory>

namespace korvane::cli {

// The central database of the command line: --db, KORVANE_DB or the database setting.

// Refuses an unusable connection string before anything is done (exit 2); nothing when no
// database is set.
void checkDatabaseSetting(const GlobalOptions& global);
// Whether a database is set.
bool databaseChosen(const GlobalOptions& global);
// A connection to the database; a usage failure (exit 2) when none is set or the string is
// unusable, a failure (exit 1) when the server cannot be reached or its schema does not fit.
std::unique_ptr<PlantConnection> connectDatabase(const GlobalOptions& global, bool needSchema = true);
// The connection string chosen, for components that connect on their own.
QString databaseConninfo(const GlobalOptions& global);

// db init | status | sync | pool create NAME --start N | serials --pool NAME | template put NAME FILE
int runDb(const CommandLine& line);

// Whether the command may add records to the audit trail (write, restore, station): the
// waiting records are sent after it.
bool addsAuditRecords(const QString& command);

// After a command that may have added audit records: sends the waiting records when a database
// is set. A server that cannot take them fails nothing: it is named on stderr with the count of
// records that wait.
void uploadAfterCommand(const GlobalOptions& global);

// history --central: the central trail's records that pass the filter.
AuditHistory readCentralTrail(const GlobalOptions& global, const HistoryFilter& filter);

} // namespace korvane::cli
