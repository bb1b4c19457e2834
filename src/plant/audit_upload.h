#pragma once

#include "plant/plant_connection.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The local audit trail is the write-ahead log of the central one: every record is on the local
// disk first. The uploader sends the records that follow the sent mark (a byte offset beside
// the trail, audit.jsonl.sent) in batches, each one multi-row INSERT in its own transaction,
// and moves the mark past a batch only once the server committed it. A record sent twice (the
// program ended between the commit and the mark) stays one row: its id is the key. A record's
// id is its "id" field, else the SHA-256 of its line.

struct UploadResult {
    int sent = 0;     // records the server took in this run (including some it already had)
    qint64 waiting = 0; // records still waiting afterwards
    bool busy = false;  // another process was uploading: nothing was done
    QStringList skipped; // what was passed over: lines of the trail that are no record
};

// The records of the local trail not yet sent; 0 when there is no trail.
qint64 waitingRecordCount();

// Sends the waiting records, batchSize at a time. Throws PlantError when the server cannot take
// them: what was sent stays sent, the rest waits.
UploadResult uploadWaitingRecords(PlantConnection& connection, int batchSize = 2000);

// The id under which a line of the trail is stored centrally.
QString auditRecordId(const QByteArray& line);

} // namespace korvane
