#pragma once

#include "plant/plant_connection.h"

namespace korvane {

// The schema version this program needs and brings.
int currentSchemaVersion();

// Creates the schema or brings it up to currentSchemaVersion(): each migration in a transaction
// of its own that also records its version in schema_version, so that a failure leaves the
// database at the last whole version. Concurrent runs wait for each other. Returns the versions
// applied (empty when the schema was up to date). Throws PlantError.
QList<int> migrateSchema(PlantConnection& connection);

// The version recorded in schema_version; 0 when the schema was never created.
int schemaVersion(PlantConnection& connection);

// Throws PlantError unless the schema is at currentSchemaVersion() (it names `db init`).
void requireSchema(PlantConnection& connection);

} // namespace korvane
