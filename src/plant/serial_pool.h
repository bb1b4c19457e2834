#pragma once

#include "plant/plant_connection.h"

#include <QDateTime>
#include <QVector>

namespace korvane {

// Central serial numbers. A pool hands out its serials in order, each once: taking one is one
// statement (so one transaction) that moves the pool's next serial on under the pool row's lock
// and records the serial with the tag's UID, the station and the time as "taken". Its outcome
// follows: "written", or "void" with the reason when it did not go onto the tag.

// Makes a pool whose first serial is start. Throws PlantError (also when it exists).
void createSerialPool(PlantConnection& connection, const QString& name, qint64 start);

// Takes the pool's next serial for the tag uid at station. Throws PlantError (Server when the
// pool does not exist).
qint64 takeSerial(PlantConnection& connection, const QString& pool, const QString& uid, const QString& station);

// The taken serial went onto its tag (written) or not (void, with the reason).
void finishSerial(PlantConnection& connection, const QString& pool, qint64 serial, bool written, const QString& reason);

struct SerialEntry {
    qint64 serial = 0;
    QString uid;
    QString station;
    QString state; // "taken", "written" or "void"
    QString reason;
    QDateTime taken;
};

bool serialPoolExists(PlantConnection& connection, const QString& name);
// The pool's serials in order. Throws PlantError.
QVector<SerialEntry> listSerials(PlantConnection& connection, const QString& pool);

} // namespace korvane
