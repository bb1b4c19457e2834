/*
 * Reads the central audit trail filtered by the server, and offers the same filter in memory
 * through HistoryFilter::matches. Empty texts and invalid times are sent as SQL NULL, and the
 * query treats NULL as no filter for that column.
 */
#include "plant/central_history.h"

namespace korvane {

namespace {

PlantValue optionalText(const QString& text)
{
    return text.isEmpty() ? PlantValue() : PlantValue(text);
}

PlantValue optionalTime(const QDateTime& time)
{
    // A valid time is sent as UTC ISO text with milliseconds, so the comparison does not depend on
    // the local zone.
    return time.isValid() ? PlantValue(time.toUTC().toString(Qt::ISODateWithMs)) : PlantValue();
}

} // namespace

bool HistoryFilter::matches(const AuditRecord& record) const
{
    // A record without a station is matched by its host.
    const QString recordStation = record.station.isEmpty() ? record.host : record.station;
    return (uid.isEmpty() || record.uid == uid) && (station.isEmpty() || recordStation == station)
        && (parameter.isEmpty() || record.parameter == parameter) && (!since.isValid() || record.time >= since)
        && (!until.isValid() || record.time < until);
}

AuditHistory readCentralHistory(PlantConnection& connection, const HistoryFilter& filter)
{
    // Rows with the same recorded_at keep the order of their arrival.
    const PlantRows rows = connection.exec(
        "SELECT line FROM audit_record "
        "WHERE ($1::text IS NULL OR uid = $1) AND ($2::text IS NULL OR station = $2) "
        "AND ($3::text IS NULL OR parameter = $3) "
        "AND ($4::timestamptz IS NULL OR recorded_at >= $4) AND ($5::timestamptz IS NULL OR recorded_at < $5) "
        "ORDER BY recorded_at, arrival",
        {optionalText(filter.uid), optionalText(filter.station), optionalText(filter.parameter),
         optionalTime(filter.since), optionalTime(filter.until)});
    AuditHistory history;
    for (int row = 0; row < rows.count(); ++row) {
        const std::optional<AuditRecord> record = auditRecordFromJson(rows.text(row, 0).toUtf8());
        // A line that cannot be parsed is named as a problem and left out instead of failing the
        // whole read.
        if (record)
            history.journal.append(*record);
        else
            history.problems.append(QStringLiteral("a record of the central trail cannot be read"));
    }
    // As the local trail: one record per value, an intent without outcome named interrupted.
    history.records = settledAuditRecords(history.journal);
    return history;
}

} // namespace korvane
