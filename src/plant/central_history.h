#pragma once

#include "safety/audit_trail.h"
#include "plant/plant_connection.h"

#include <QDateTime>

namespace korvane {

// Which records of the central trail to show; an empty field does not filter.
struct HistoryFilter {
    QString uid = {};
    QString station = {};
    QString parameter = {};
    QDateTime since = {}; // from this time on
    QDateTime until = {}; // before this time

    bool matches(const AuditRecord& record) const;
};

// The central trail's records that pass the filter, in time order. Throws PlantError.
AuditHistory readCentralHistory(PlantConnection& connection, const HistoryFilter& filter);

} // namespace korvane
