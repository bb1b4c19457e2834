#pragma once

#include "station/station.h"
#include "plant/plant_connection.h"

#include <memory>

namespace korvane {

// A station's serial numbers from a central pool (serial_pool.h), over a connection of its own
// that is made again when it dropped. A serial's outcome that cannot be recorded at once waits
// in memory and goes before the next serial is taken (and at the end of the run, flush()), so a
// station never takes a serial while the outcome of the one before is unknown to the server.
class CentralSerials : public SerialSource {
public:
    CentralSerials(QString conninfo, QString pool, QString station);
    ~CentralSerials() override;

    std::optional<QString> take(const QString& uid, QString* why) override;
    void finish(const QString& serial, bool written, const QString& reason) override;

    // Records the outcomes that wait; false (and *why) when some still wait.
    bool flush(QString* why);
    int pendingOutcomes() const { return int(pending_.size()); }

private:
    struct Outcome {
        qint64 serial;
        bool written;
        QString reason;
    };
    bool connected(QString* why);
    void dropConnection(const PlantError& error, QString* why);

    QString conninfo_;
    QString pool_;
    QString station_;
    std::unique_ptr<PlantConnection> connection_;
    QVector<Outcome> pending_;
};

} // namespace korvane
