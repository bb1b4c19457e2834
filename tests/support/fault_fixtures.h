#pragma once

#include "safety/audit_trail.h"
#include "sim/tag_memory.h"

#include <QVector>

namespace korvane {

// The demo tag with every byte inverted: a write that did not happen shows in every byte.
TagMemory invertedDemoTag();

// The size of the audit trail now, and the records appended to it from that size on.
qint64 auditTrailSize();
QVector<AuditRecord> auditRecordsFrom(qint64 offset);

} // namespace korvane
