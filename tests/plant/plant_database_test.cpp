// The central database against a real PostgreSQL of the test's own: schema, upload of the
// local trail, history, serial pools, templates.
#include "plant/audit_upload.h"
#include "plant/central_history.h"
#include "plant/central_template.h"
#include "plant/plant_schema.h"
#include "plant/serial_pool.h"
#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "plant_fixture.h"

#include <QFile>
#include <QSet>
#include <thread>

namespace korvane {
namespace {

// Each record's time is n milliseconds after now, so records built in one loop keep the order of
// n. The station is assigned after the initializer, and every helper record has station S1.
AuditRecord recordFor(const QString& uid, int n)
{
    // The same record id for the same uid and n: a record appended twice is one record.
    AuditRecord record{QStringLiteral("%1-%2").arg(uid).arg(n), {}, QDateTime::currentDateTimeUtc().addMSecs(n),
                       QStringLiteral("op"), QStringLiteral("host1"), uid,
                       QStringLiteral("write"), QStringLiteral("N"), QStringLiteral("old"),
                       QStringLiteral("value %1").arg(n), QStringLiteral("written"), QString()};
    record.station = QStringLiteral("S1");
    return record;
}

// The records cover n from first to first+count-1, so first=100 and count=2 gives ids ending -100
// and -101. A non-empty returned text from appendAuditRecords is a failed append and ends this
// helper.
void appendRecords(const QString& uid, int count, int first = 0)
{
    QVector<AuditRecord> records;
    for (int n = first; n < first + count; ++n)
        records.append(recordFor(uid, n));
    ASSERT_EQ(appendAuditRecords(records), QString());
}

// Counts the rows in the central audit_record table by reading the single value of the count
// query.
qint64 rowCount(PlantConnection& connection)
{
    return connection.exec("SELECT count(*) FROM audit_record").number(0, 0);
}

// Unlike bare PlantTest, this fixture starts each test with a connection whose schema is already
// migrated.
class PlantDatabase : public PlantTest {
protected:
    void SetUp() override
    {
        // If the base SetUp could not provide a server and database, SetUp stops here and connect
        // is never reached.
        ASSERT_NO_FATAL_FAILURE(PlantTest::SetUp());
        connection = connect();
        migrateSchema(*connection);
    }
    std::unique_ptr<PlantConnection> connection;
};

// A fresh database reports version 0, and requireSchema refuses it. The first migration applies
// only the current version and a second applies none, so running migrateSchema again is harmless.
TEST_F(PlantTest, InitCreatesTheSchemaOnceAndRecordsItsVersion)
{
    const auto connection = connect();
    EXPECT_EQ(schemaVersion(*connection), 0);
    EXPECT_THROW(requireSchema(*connection), PlantError);
    EXPECT_EQ(migrateSchema(*connection), QList<int>{currentSchemaVersion()});
    EXPECT_EQ(schemaVersion(*connection), currentSchemaVersion());
    EXPECT_EQ(migrateSchema(*connection), QList<int>{});
    EXPECT_NO_THROW(requireSchema(*connection));
}

// The records are appended before the wrong PGPASSWORD replaces the fixture's value. The failed
// login must be Unreachable, quote the server's reason without the supplied password, and leave
// all 3 records waiting.
TEST_F(PlantTest, AWrongPasswordIsNamedAndNothingIsSent)
{
    appendRecords(QStringLiteral("E004010000000001"), 3);
    qputenv("PGPASSWORD", "not-the-password");
    try {
        PlantConnection connection(conninfo());
        FAIL() << "connected with a wrong password";
    } catch (const PlantError& error) {
        EXPECT_EQ(error.kind(), PlantError::Kind::Unreachable);
        EXPECT_TRUE(error.text().contains(QLatin1String("password authentication failed"))) << error.text().toStdString();
        EXPECT_FALSE(error.text().contains(QLatin1String("not-the-password")));
    }
    EXPECT_EQ(waitingRecordCount(), 3);
}

TEST_F(PlantDatabase, WaitingRecordsGoUpOnceAndTheMarkMovesPastThem)
{
    appendRecords(QStringLiteral("E004010000000001"), 5);
    EXPECT_EQ(waitingRecordCount(), 5);
    // With 2 as the second argument, one call still sends all 5 records, clears the waiting count
    // and leaves 5 central rows.
    const UploadResult first = uploadWaitingRecords(*connection, 2);
    EXPECT_EQ(first.sent, 5);
    EXPECT_EQ(first.waiting, 0);
    EXPECT_EQ(waitingRecordCount(), 0);
    EXPECT_EQ(rowCount(*connection), 5);

    // The mark lost (a crash between the commit and the mark): everything goes again, one row each.
    ASSERT_TRUE(QFile::remove(auditFilePath() + QStringLiteral(".sent")));
    // Without the .sent mark the whole trail counts as waiting again.
    EXPECT_EQ(waitingRecordCount(), 5);
    appendRecords(QStringLiteral("E004010000000002"), 2, 100);
    // Seven records go up (the 5 again plus 2 new), yet the table holds 7 rows, not 12, because
    // the resent records keep their ids.
    EXPECT_EQ(uploadWaitingRecords(*connection).sent, 7);
    EXPECT_EQ(rowCount(*connection), 7);

    // The central history gives back the records as the local trail holds them.
    const AuditHistory central = readCentralHistory(*connection, {});
    const AuditHistory local = readAuditHistory();
    EXPECT_EQ(central.records, local.records);
    EXPECT_TRUE(central.problems.isEmpty());
}

TEST_F(PlantDatabase, ARecordWithItsOwnIdStaysOneRowWhateverElseItsLineSays)
{
    // The line carries its own id, so its identity must not depend on its bytes.
    const QByteArray line = R"({"id":"6f1c2b1e-8a43-4f8e-9d7b-3a2f1e0c9b8a","time":"2026-12-17T08:00:00.000Z",)"
                            R"("user":"op","host":"h","uid":"E0","command":"write","parameter":"N","old":null,)"
                            R"("new":"1","outcome":"written","backup":"","station":"S1"})";
    // The reordered copy moves the backup field to the end, so it has the same fields and id but
    // different bytes.
    QByteArray reordered = line;
    reordered.replace("\"backup\":\"\",", "");
    reordered.replace("}", ",\"backup\":\"\"}");
    EXPECT_EQ(auditRecordId(line), QStringLiteral("6f1c2b1e-8a43-4f8e-9d7b-3a2f1e0c9b8a"));
    EXPECT_EQ(auditRecordId(reordered), auditRecordId(line));
    // A record of an older version has no id: the hash of its line is one.
    EXPECT_EQ(auditRecordId(R"({"time":"x"})").size(), 64);

    QDir().mkpath(dataFolder());
    QFile trail(auditFilePath());
    ASSERT_TRUE(trail.open(QIODevice::Append));
    // The trail gets four lines: the record, its reordered copy, an unreadable line and the record
    // again.
    trail.write(line + '\n' + reordered + '\n' + "not a record\n" + line + '\n');
    trail.close();
    const UploadResult result = uploadWaitingRecords(*connection);
    // Three lines carry records and count as sent, and the one unreadable line is listed as
    // skipped. All three records share an id, so they make one row. The skipped line still leaves
    // nothing waiting.
    EXPECT_EQ(result.sent, 3);
    EXPECT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(rowCount(*connection), 1);
    EXPECT_EQ(waitingRecordCount(), 0);
}

TEST_F(PlantDatabase, ALineStillBeingWrittenWaitsForTheNextUpload)
{
    appendRecords(QStringLiteral("E0"), 1);
    QFile trail(auditFilePath());
    ASSERT_TRUE(trail.open(QIODevice::Append));
    // Only the first 20 bytes of a record go in, with no newline, as if its writer were still
    // mid-line.
    trail.write(auditRecordToJson(recordFor(QStringLiteral("E1"), 1)).left(20));
    trail.close();
    // Only E0's complete line is sent, and the unfinished tail stays waiting.
    EXPECT_EQ(uploadWaitingRecords(*connection).sent, 1);
    ASSERT_TRUE(trail.open(QIODevice::Append));
    trail.write(auditRecordToJson(recordFor(QStringLiteral("E1"), 1)).mid(20) + '\n');
    trail.close();
    // The line finished later is one record, sent whole.
    EXPECT_EQ(uploadWaitingRecords(*connection).sent, 1);
    // The central history holds exactly one E1 record, so the two halves were not sent separately.
    EXPECT_EQ(readCentralHistory(*connection, {QStringLiteral("E1")}).records.size(), 1);
}

TEST_F(PlantDatabase, ADroppedConnectionFailsTheUploadAndLosesNothing)
{
    appendRecords(QStringLiteral("E004010000000001"), 10);
    // A batch goes, then the server drops the connection (as a restart or a network cut does).
    const auto other = connect();
    // From a second connection, this ends every other backend on the test database, including the
    // one the fixture's connection uses.
    other->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()",
                {database});
    try {
        // With 4 as the second argument, the upload must fail as Unreachable with a text saying
        // the connection was lost.
        uploadWaitingRecords(*connection, 4);
        FAIL() << "uploaded over a dropped connection";
    } catch (const PlantError& error) {
        EXPECT_EQ(error.kind(), PlantError::Kind::Unreachable) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(QLatin1String("lost"))) << error.text().toStdString();
    }
    // All 10 records still count as waiting, so none was marked sent even if a batch reached the
    // server.
    EXPECT_EQ(waitingRecordCount(), 10);
    const auto again = connect();
    // The retry over a new connection sends all 10 and yields 10 rows, not more.
    EXPECT_EQ(uploadWaitingRecords(*again, 4).sent, 10);
    EXPECT_EQ(rowCount(*again), 10);
}

TEST_F(PlantDatabase, TheCentralHistoryFilters)
{
    // The two records differ in uid, day, station and parameter, so each filter field can tell
    // them apart.
    AuditRecord a = recordFor(QStringLiteral("E0A"), 0);
    a.time = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    AuditRecord b = recordFor(QStringLiteral("E0B"), 1);
    b.time = QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC);
    b.station = QStringLiteral("S2");
    b.parameter = QStringLiteral("DU");
    ASSERT_EQ(appendAuditRecords({a, b}), QString());
    uploadWaitingRecords(*connection);
    struct FilterCase {
        HistoryFilter filter;
        QStringList uids;
    };
    const QDateTime dec2 = QDateTime(QDate(2026, 12, 2), QTime(0, 0), Qt::UTC);
    // Going by the expected uids, the filter's positional fields are uid, station, parameter, a
    // lower time bound and an upper time bound. dec2 is the start of b's day: as the lower bound
    // it keeps only b, and as the upper bound it keeps only a. The last case puts SQL text in the
    // uid, which matches nothing, and the row count of 2 afterwards shows the table survived.
    const FilterCase cases[] = {
        {{}, {"E0A", "E0B"}},
        {{QStringLiteral("E0B")}, {"E0B"}},
        {{{}, QStringLiteral("S1")}, {"E0A"}},
        {{{}, {}, QStringLiteral("DU")}, {"E0B"}},
        {{{}, {}, {}, dec2}, {"E0B"}},
        {{{}, {}, {}, {}, dec2}, {"E0A"}},
        {{QStringLiteral("E0A'; DROP TABLE audit_record; --")}, {}},
    };
    for (const FilterCase& c : cases) {
        QStringList uids;
        for (const AuditRecord& record : readCentralHistory(*connection, c.filter).records)
            uids.append(record.uid);
        EXPECT_EQ(uids, c.uids);
        // The local trail passes the same filter the same way.
        QStringList local;
        // HistoryFilter::matches applied to the local trail must pick the same uids in the same
        // order as the central query.
        for (const AuditRecord& record : readAuditHistory().records)
            if (c.filter.matches(record))
                local.append(record.uid);
        EXPECT_EQ(local, c.uids);
    }
    EXPECT_EQ(rowCount(*connection), 2);
}

TEST_F(PlantDatabase, CompetingTakersNeverGetTheSameSerial)
{
    // Pool P starts at 1000, and creating a pool under an existing name throws.
    createSerialPool(*connection, QStringLiteral("P"), 1000);
    EXPECT_THROW(createSerialPool(*connection, QStringLiteral("P"), 5), PlantError);
    constexpr int kTakers = 5;
    constexpr int kEach = 20;
    QVector<QVector<qint64>> taken(kTakers);
    std::vector<std::thread> takers;
    for (int t = 0; t < kTakers; ++t)
        takers.emplace_back([&, t] {
            // Each thread opens its own connection, so the five takers run concurrently on the
            // server rather than sharing one.
            PlantConnection own(conninfo());
            for (int n = 0; n < kEach; ++n)
                taken[t].append(takeSerial(own, QStringLiteral("P"), QStringLiteral("UID%1-%2").arg(t).arg(n),
                                           QStringLiteral("S%1").arg(t)));
        });
    for (std::thread& taker : takers)
        taker.join();
    QSet<qint64> all;
    for (const QVector<qint64>& serials : taken)
        for (const qint64 serial : serials)
            all.insert(serial);
    // One hundred distinct serials lying between 1000 and 1099 means every value in that range was
    // handed out exactly once, with no gaps.
    EXPECT_EQ(all.size(), kTakers * kEach);
    EXPECT_EQ(*std::min_element(all.begin(), all.end()), 1000);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 1000 + kTakers * kEach - 1);

    // Serial 1000 is finished as written and 1001 as void with a reason. The checks on entries[0]
    // and entries[1] rely on listSerials listing the pool in serial order.
    finishSerial(*connection, QStringLiteral("P"), 1000, true, {});
    finishSerial(*connection, QStringLiteral("P"), 1001, false, QStringLiteral("the tag left"));
    const QVector<SerialEntry> entries = listSerials(*connection, QStringLiteral("P"));
    ASSERT_EQ(entries.size(), kTakers * kEach);
    EXPECT_EQ(entries[0].state, QStringLiteral("written"));
    EXPECT_EQ(entries[1].state, QStringLiteral("void"));
    EXPECT_EQ(entries[1].reason, QStringLiteral("the tag left"));
    EXPECT_EQ(entries[2].state, QStringLiteral("taken"));
    // Taking from a pool that was never created throws instead of creating it.
    EXPECT_THROW(takeSerial(*connection, QStringLiteral("nope"), QStringLiteral("U"), QStringLiteral("S")), PlantError);
}

TEST_F(PlantDatabase, EachPutOfATemplateIsItsNextVersion)
{
    const QByteArray one = "<xml>one</xml>";
    // The explicit length keeps the bytes after the embedded NUL, so the content must round-trip
    // all 22 bytes.
    const QByteArray two = QByteArray("<xml>two \0 bytes</xml>", 22);
    // With no template stored yet under T, the lookup returns an empty optional.
    EXPECT_FALSE(currentCentralTemplate(*connection, QStringLiteral("T")));
    // Versions start at 1 for a name and grow by one with each put.
    EXPECT_EQ(putCentralTemplate(*connection, QStringLiteral("T"), one, QStringLiteral("S1")).version, 1);
    const CentralTemplate stored = putCentralTemplate(*connection, QStringLiteral("T"), two, QStringLiteral("S1"));
    EXPECT_EQ(stored.version, 2);
    const std::optional<CentralTemplate> current = currentCentralTemplate(*connection, QStringLiteral("T"));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->version, 2);
    EXPECT_EQ(current->content, two);
    EXPECT_EQ(current->sha256, sha256Hex(two));
    // The label joins the template's name and its version, as "T v2".
    EXPECT_EQ(current->label(), QStringLiteral("T v2"));
}

} // namespace
} // namespace korvane
