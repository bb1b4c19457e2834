/*
 * Keeps serial-number pools in the central database: it creates a pool, hands out its next serial,
 * records whether that serial reached the tag, and lists what was handed out. Each function runs
 * one statement on the given connection, except listSerials, which first checks that the pool
 * exists.
 */
#include "plant/serial_pool.h"

namespace korvane {

void createSerialPool(PlantConnection& connection, const QString& name, qint64 start)
{
    // ON CONFLICT DO NOTHING returns no row for an existing name, which detects the duplicate
    // without a separate query. The table's check refuses a negative start.
    const PlantRows rows = connection.exec("INSERT INTO serial_pool (name, next_serial) VALUES ($1, $2) "
                                           "ON CONFLICT (name) DO NOTHING RETURNING name",
                                           {name, QString::number(start)});
    if (rows.count() == 0)
        throw PlantError(PlantError::Kind::Server, QStringLiteral("the serial pool %1 exists already").arg(name));
}

bool serialPoolExists(PlantConnection& connection, const QString& name)
{
    return connection.exec("SELECT 1 FROM serial_pool WHERE name = $1", {name}).count() > 0;
}

qint64 takeSerial(PlantConnection& connection, const QString& pool, const QString& uid, const QString& station)
{
    // The UPDATE locks the pool's row: a second station taking at the same moment waits for this
    // statement's commit and then moves on from the serial after.
    const PlantRows rows = connection.exec(
        "WITH taken AS (UPDATE serial_pool SET next_serial = next_serial + 1 WHERE name = $1 "
        "RETURNING next_serial - 1 AS serial) "
        "INSERT INTO serial_number (pool, serial, uid, station, state) "
        "SELECT $1, serial, $2, $3, 'taken' FROM taken RETURNING serial",
        {pool, uid, station});
    // An unknown pool matches no row, so the INSERT has nothing to insert and no serial comes
    // back. Example: a pool at next_serial 100 moves to 101 and returns 100.
    if (rows.count() != 1)
        throw PlantError(PlantError::Kind::Server, QStringLiteral("there is no serial pool %1 (db pool create)").arg(pool));
    return rows.number(0, 0);
}

void finishSerial(PlantConnection& connection, const QString& pool, qint64 serial, bool written, const QString& reason)
{
    // Only a serial still in the taken state changes. A second finish or an unknown serial updates
    // nothing and raises no error, and a written serial keeps a NULL reason.
    connection.exec("UPDATE serial_number SET state = $3, reason = $4, finished_at = now() "
                    "WHERE pool = $1 AND serial = $2 AND state = 'taken'",
                    {pool, QString::number(serial), written ? QStringLiteral("written") : QStringLiteral("void"),
                     written ? PlantValue() : PlantValue(reason)});
}

QVector<SerialEntry> listSerials(PlantConnection& connection, const QString& pool)
{
    if (!serialPoolExists(connection, pool))
        throw PlantError(PlantError::Kind::Server, QStringLiteral("there is no serial pool %1").arg(pool));
    // taken_at is formatted in UTC with milliseconds and a Z so that Qt::ISODateWithMs reads it
    // back; a NULL reason comes back as empty text.
    const PlantRows rows = connection.exec("SELECT serial, uid, station, state, coalesce(reason, ''), "
                                           "to_char(taken_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
                                           "FROM serial_number WHERE pool = $1 ORDER BY serial",
                                           {pool});
    QVector<SerialEntry> entries;
    for (int row = 0; row < rows.count(); ++row)
        entries.append({rows.number(row, 0), rows.text(row, 1), rows.text(row, 2), rows.text(row, 3), rows.text(row, 4),
                        QDateTime::fromString(rows.text(row, 5), Qt::ISODateWithMs)});
    return entries;
}

} // namespace korvane
