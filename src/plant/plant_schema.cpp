/*
 * Keeps the central database's schema in step with the program, using a list of numbered
 * migrations and a schema_version table that records each one applied. migrateSchema creates that
 * table when absent. It runs each migration in a transaction that locks the table, checks whether
 * the version is recorded, runs the SQL and records the version. schemaVersion reads the highest
 * recorded version, and requireSchema compares it with the newest migration's.
 */
#include "plant/plant_schema.h"

#include <array>

namespace korvane {

namespace {

struct Migration {
    int version;
    const char* sql;
};

// Each migration runs once, in order, in its own transaction. A released migration is never
// edited: a change of the schema is a new one.
const std::array<Migration, 1> kMigrations = {{
    {1, R"sql(
CREATE TABLE audit_record (
    id text PRIMARY KEY,
    recorded_at timestamptz NOT NULL,
    station text NOT NULL,
    uid text NOT NULL,
    parameter text NOT NULL,
    command text NOT NULL,
    outcome text NOT NULL,
    line text NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    arrival bigserial NOT NULL
);
CREATE INDEX audit_record_by_uid ON audit_record (uid, recorded_at);
CREATE INDEX audit_record_by_station ON audit_record (station, recorded_at);
CREATE INDEX audit_record_by_time ON audit_record (recorded_at);

CREATE TABLE serial_pool (
    name text PRIMARY KEY,
    next_serial bigint NOT NULL CHECK (next_serial >= 0),
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE serial_number (
    pool text NOT NULL REFERENCES serial_pool (name),
    serial bigint NOT NULL,
    uid text NOT NULL,
    station text NOT NULL,
    taken_at timestamptz NOT NULL DEFAULT now(),
    state text NOT NULL CHECK (state IN ('taken', 'written', 'void')),
    reason text,
    finished_at timestamptz,
    PRIMARY KEY (pool, serial)
);

CREATE TABLE dashboard_template (
    name text NOT NULL,
    version integer NOT NULL CHECK (version > 0),
    sha256 text NOT NULL,
    content bytea NOT NULL,
    stored_at timestamptz NOT NULL DEFAULT now(),
    station text NOT NULL,
    PRIMARY KEY (name, version)
);
)sql"},
}};

} // namespace

int currentSchemaVersion()
{
    // The newest version is read from the last array entry, so migrations must be listed in
    // ascending order; with the single migration this gives 1.
    return kMigrations.back().version;
}

int schemaVersion(PlantConnection& connection)
{
    // to_regclass gives NULL for a table that does not exist, so a fresh database answers false
    // instead of failing the query; PostgreSQL prints a true boolean as t.
    const PlantRows exists = connection.exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (exists.text(0, 0) != QLatin1String("t"))
        return 0;
    // coalesce turns the NULL maximum of an empty table into 0.
    const PlantRows rows = connection.exec("SELECT coalesce(max(version), 0) FROM schema_version");
    return int(rows.number(0, 0));
}

QList<int> migrateSchema(PlantConnection& connection)
{
    // This runs outside any migration's transaction so that the lock below has a table to take; IF
    // NOT EXISTS makes repeated runs harmless.
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version ("
                    "version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    QList<int> applied;
    for (const Migration& migration : kMigrations) {
        // The lambda returns whether it applied the migration, and transaction passes that bool on
        // after COMMIT. A PlantError inside rolls back the migration and its version record
        // together.
        const bool ran = connection.transaction([&] {
            // Another station running db init at the same moment waits here, then finds the
            // version recorded.
            connection.exec("LOCK TABLE schema_version IN EXCLUSIVE MODE");
            const PlantRows done = connection.exec("SELECT 1 FROM schema_version WHERE version = $1",
                                                   {QString::number(migration.version)});
            // Example: a second station's run waits on the lock, then finds version 1 recorded and
            // skips it, so its returned list stays empty.
            if (done.count() > 0)
                return false;
            connection.execScript(migration.sql);
            connection.exec("INSERT INTO schema_version (version) VALUES ($1)", {QString::number(migration.version)});
            return true;
        });
        if (ran)
            applied.append(migration.version);
    }
    return applied;
}

void requireSchema(PlantConnection& connection)
{
    const int version = schemaVersion(connection);
    if (version == currentSchemaVersion())
        return;
    if (version < currentSchemaVersion())
        throw PlantError(PlantError::Kind::Server,
                         QStringLiteral("the database's schema is at version %1, this program needs %2: run "
                                        "korvane-rfid-cli db init")
                             .arg(version)
                             .arg(currentSchemaVersion()));
    throw PlantError(PlantError::Kind::Server,
                     QStringLiteral("the database's schema is at version %1, newer than this program knows (%2): "
                                    "update the program")
                         .arg(version)
                         .arg(currentSchemaVersion()));
}

} // namespace korvane
