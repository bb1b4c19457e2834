/*
 * Measures the central database on a throwaway PostgreSQL server. benchPlant starts the server and
 * exports its password, and then does the same steps on each run. It creates a fresh database,
 * migrates the schema and creates the "bench" serial pool. takeTimes then has kStations threads
 * take serials at the same time, each on its own connection, and uploadTime writes kRecords audit
 * records to the local trail and times one upload of them. Take times from every run go into one
 * vector for the median and p99, while the upload times are reduced to their median. Any
 * PlantError along the way is rethrown as BenchFailure.
 */
#include "bench/plant_bench.h"

#include "bench/bench_session.h"
#include "bench/bench_table.h"
#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "plant/audit_upload.h"
#include "plant/plant_schema.h"
#include "plant/serial_pool.h"
#include "support/throwaway_postgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <thread>
#include <vector>

namespace korvane::bench {

namespace {

constexpr int kStations = 5;
constexpr int kTakesPerStation = 200;
constexpr int kRecords = 10000;
constexpr double kMaxTakeMs = 20;
constexpr double kMaxUploadMs = 2000;

// Nearest-rank pick from a sorted copy, so the caller's vector keeps its order. The index is share
// × size, capped at size − 1. For 1000 values, share 0.5 gives index 500 and share 0.99 gives
// index 990.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::min<double>(double(values.size() - 1), share * double(values.size())));
    return values[at];
}

// Each station on a connection of its own takes its serials as fast as it can, all at once.
std::vector<double> takeTimes(ThrowawayPostgres& server, const QString& database)
{
    // One vector per thread, so no two threads ever push into the same vector; they are merged
    // only after every thread has joined.
    std::vector<std::vector<double>> perStation(kStations);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&, s] {
            PlantConnection connection(server.conninfo(database));
            for (int n = 0; n < kTakesPerStation; ++n) {
                QElapsedTimer clock;
                clock.start();
                // Every station uses the same run of keys, "E00401" followed by n padded to eight
                // digits (n = 7 gives E0040100000007), and differs only by its name S0…S4.
                takeSerial(connection, QStringLiteral("bench"), QStringLiteral("E00401%1").arg(n, 8, 10, QLatin1Char('0')),
                           QStringLiteral("S%1").arg(s));
                // nsecsElapsed / 1e6 keeps sub-millisecond resolution, which matters against a 20
                // ms goal.
                perStation[std::size_t(s)].push_back(double(clock.nsecsElapsed()) / 1e6);
            }
        });
    // Joining comes before the merge, since reading perStation while threads still push into it
    // would be a data race.
    for (std::thread& station : stations)
        station.join();
    std::vector<double> all;
    for (const std::vector<double>& times : perStation)
        all.insert(all.end(), times.begin(), times.end());
    return all;
}

// A trail of kRecords records, none sent, then one upload of them all.
double uploadTime(ThrowawayPostgres& server, const QString& database)
{
    // Clears the trail and its ".sent" companion, so that the upload finds exactly these kRecords
    // records and none of them marked as sent.
    QFile::remove(auditFilePath());
    QFile::remove(auditFilePath() + QStringLiteral(".sent"));
    QVector<AuditRecord> records;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int n = 0; n < kRecords; ++n) {
        // Timestamps step by 1 ms from start. The tag number changes every 40 records and the
        // parameter cycles D1…D40; for example, n = 85 gives E0040100000002 and D6.
        AuditRecord record{newAuditId(), {}, start.addMSecs(n), QStringLiteral("bench"), QStringLiteral("host"),
                           QStringLiteral("E00401%1").arg(n / 40, 8, 10, QLatin1Char('0')), QStringLiteral("write"),
                           QStringLiteral("D%1").arg(n % 40 + 1), QStringLiteral("old"),
                           QStringLiteral("C-%1,1,A").arg(n), QStringLiteral("written"), QString()};
        record.station = QStringLiteral("S1");
        records.append(record);
    }
    // A non-empty return from appendAuditRecords is taken as a failure to write the trail.
    if (!appendAuditRecords(records).isEmpty())
        throw BenchFailure(QStringLiteral("the bench's audit trail could not be written"));
    // The connection is opened before the clock starts, so only uploadWaitingRecords is timed.
    PlantConnection connection(server.conninfo(database));
    QElapsedTimer clock;
    clock.start();
    const UploadResult result = uploadWaitingRecords(connection);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // A timing counts only when the result reports all kRecords sent and none left waiting.
    if (result.sent != kRecords || result.waiting != 0)
        throw BenchFailure(QStringLiteral("the bench's upload did not send every record"));
    return ms;
}

} // namespace

bool benchPlant(QTextStream& out, int runs)
{
    ThrowawayPostgres server;
    if (!server.start())
        throw BenchFailure(QStringLiteral("the bench's PostgreSQL server did not start: %1").arg(server.errorText()));
    // PGPASSWORD is set in this process's environment, where libpq looks for it, for every
    // connection made from the server's conninfo.
    qputenv("PGPASSWORD", ThrowawayPostgres::password().toUtf8());
    std::vector<double> takes;
    std::vector<double> uploads;
    try {
        for (int run = 0; run < runs; ++run) {
            // A new database on each run keeps the serial pool and uploaded records of earlier
            // runs from affecting this one.
            const QString database = server.createDatabase();
            PlantConnection connection(server.conninfo(database));
            migrateSchema(connection);
            createSerialPool(connection, QStringLiteral("bench"), 1);
            const std::vector<double> times = takeTimes(server, database);
            takes.insert(takes.end(), times.begin(), times.end());
            uploads.push_back(uploadTime(server, database));
        }
    } catch (const PlantError& error) {
        throw BenchFailure(error.text());
    }
    // The take percentiles cover runs × kStations × kTakesPerStation samples pooled together, not
    // per-run medians.
    const double takeMedian = percentile(takes, 0.5);
    const double takeP99 = percentile(takes, 0.99);
    const double upload = median(uploads);
    out << "\nCentral database (PostgreSQL on a local socket, " << runs << " run(s)):\n\n";
    out << "| measure | median (ms) | p99 (ms) |\n|---|---:|---:|\n";
    out << QStringLiteral("| serial from a pool, %1 stations competing (%2 takes) | %3 | %4 |\n")
               .arg(kStations)
               .arg(takes.size())
               .arg(takeMedian, 0, 'f', 2)
               .arg(takeP99, 0, 'f', 2);
    out << QStringLiteral("| upload of %1 waiting audit records | %2 | - |\n").arg(kRecords).arg(upload, 0, 'f', 0);
    // Both goals are strict: a p99 of exactly kMaxTakeMs, or an upload of exactly kMaxUploadMs,
    // counts as missed.
    const bool takeMet = takeP99 < kMaxTakeMs;
    const bool uploadMet = upload < kMaxUploadMs;
    out << QStringLiteral("\n- serial from a pool under %1 ms (p99): %2\n").arg(kMaxTakeMs).arg(takeMet ? "met" : "MISSED");
    out << QStringLiteral("- upload of %1 records under %2 ms: %3\n").arg(kRecords).arg(kMaxUploadMs).arg(uploadMet ? "met" : "MISSED");
    return takeMet && uploadMet;
}

} // namespace korvane::bench
