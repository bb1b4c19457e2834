/*
 * Takes serials from a central pool and records their outcomes over one connection that is opened
 * lazily. connected reopens it when it is missing or closed, and any PlantError drops it, so the
 * next call reconnects. finish queues an outcome and tries to flush at once. take flushes first
 * and refuses to take a serial while any outcome still waits.
 */
#include "plant/central_serials.h"

#include "plant/serial_pool.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcSerials, "korvane.plant.serials")

namespace {

// A station waits this long at most for a server that does not answer before it says so.
constexpr int kConnectTimeoutS = 3;

} // namespace

CentralSerials::CentralSerials(QString conninfo, QString pool, QString station)
    : conninfo_(std::move(conninfo)), pool_(std::move(pool)), station_(std::move(station))
{
}

CentralSerials::~CentralSerials() = default;

bool CentralSerials::connected(QString* why)
{
    if (connection_ && connection_->isOpen())
        return true;
    // A connection that closed is discarded before a new one is made; a failed attempt leaves
    // connection_ empty.
    connection_.reset();
    try {
        connection_ = std::make_unique<PlantConnection>(conninfo_, kConnectTimeoutS);
        return true;
    } catch (const PlantError& error) {
        *why = error.text();
        return false;
    }
}

void CentralSerials::dropConnection(const PlantError& error, QString* why)
{
    qCInfo(lcSerials) << "serial pool:" << error.text();
    *why = error.text();
    connection_.reset();
}

bool CentralSerials::flush(QString* why)
{
    while (!pending_.isEmpty()) {
        if (!connected(why))
            return false;
        // The front outcome is removed only after finishSerial returned, so a failed one stays
        // first and outcomes go to the server in the order they finished.
        const Outcome& outcome = pending_.front();
        try {
            finishSerial(*connection_, pool_, outcome.serial, outcome.written, outcome.reason);
        } catch (const PlantError& error) {
            dropConnection(error, why);
            return false;
        }
        pending_.removeFirst();
    }
    return true;
}

std::optional<QString> CentralSerials::take(const QString& uid, QString* why)
{
    if (!flush(why) || !connected(why))
        return std::nullopt;
    try {
        // The pool's number is returned as decimal text; finish turns it back with toLongLong.
        return QString::number(takeSerial(*connection_, pool_, uid, station_));
    } catch (const PlantError& error) {
        dropConnection(error, why);
        return std::nullopt;
    }
}

void CentralSerials::finish(const QString& serial, bool written, const QString& reason)
{
    pending_.append({serial.toLongLong(), written, reason});
    QString why;
    // A failure to flush is not reported here: the outcome stays queued for the next take or
    // flush.
    flush(&why);
}

} // namespace korvane
