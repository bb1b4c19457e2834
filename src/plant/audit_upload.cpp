#include "plant/audit_upload.h"

#include "safety/audit_trail.h"
#include "safety/data_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane {

Q_LOGGING_CATEGORY(lcUpload, "korvane.plant.upload")

namespace {

QString markPath()
{
    return auditFilePath() + QStringLiteral(".sent");
}

// Holds the exclusive lock of the sent mark's lock file for its lifetime, when it got it.
class UploadLock {
public:
    UploadLock()
    {
        const QString path = markPath() + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UploadLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UploadLock(const UploadLock&) = delete;
    UploadLock& operator=(const UploadLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The offset up to which every record was sent; 0 when none was, or when the trail is now
// shorter than the mark (it was replaced): then everything is sent again and the ids keep one
// row of each.
qint64 sentOffset(qint64 trailSize)
{
    QFile file(markPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 offset = file.readAll().trimmed().toLongLong(&ok);
    return ok && offset >= 0 && offset <= trailSize ? offset : 0;
}

void saveSentOffset(qint64 offset)
{
    QSaveFile file(markPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(offset) + '\n') < 0 || !file.commit())
        throw PlantError(PlantError::Kind::Server,
                         QStringLiteral("the records were sent, but %1 could not be written: they will be sent "
                                        "again (the database keeps one of each)")
                             .arg(markPath()));
}

// The complete lines of the trail after the offset, each with the offset of its end.
struct TrailLine {
    QByteArray text;
    qint64 end = 0;
};

QVector<TrailLine> linesAfter(qint64 offset, qint64* trailSize)
{
    QVector<TrailLine> lines;
    QFile file(auditFilePath());
    *trailSize = 0;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    *trailSize = file.size();
    offset = std::min(offset, *trailSize);
    if (!file.seek(offset))
        return lines;
    const QByteArray rest = file.readAll();
    qsizetype start = 0;
    // A last line without its line break is still being written: it waits for the next run.
    for (qsizetype end = rest.indexOf('\n'); end >= 0; start = end + 1, end = rest.indexOf('\n', start))
        lines.append({rest.mid(start, end - start).trimmed(), offset + end + 1});
    return lines;
}

// One column of a batch as a PostgreSQL array literal: {"a","b\"c"}.
class ArrayColumn {
public:
    void add(const QString& text)
    {
        if (!literal_.isEmpty())
            literal_ += QLatin1Char(',');
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        literal_ += QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    QString literal() const { return QLatin1Char('{') + literal_ + QLatin1Char('}'); }

private:
    QString literal_;
};

struct Batch {
    std::array<ArrayColumn, 8> columns;
    int size = 0;
    qint64 end = 0;

    void add(const QString& id, const AuditRecord& record, const QByteArray& line)
    {
        const QString station = record.station.isEmpty() ? record.host : record.station;
        const QString values[] = {id,
                                  record.time.toUTC().toString(Qt::ISODateWithMs),
                                  station,
                                  record.uid,
                                  record.parameter,
                                  record.command,
                                  record.outcome,
                                  QString::fromUtf8(line)};
        for (std::size_t column = 0; column < columns.size(); ++column)
            columns.at(column).add(values[column]);
        ++size;
    }
};

void sendBatch(PlantConnection& connection, const Batch& batch)
{
    QList<PlantValue> params;
    for (const ArrayColumn& column : batch.columns)
        params.append(column.literal());
    connection.transaction([&] {
        connection.exec("INSERT INTO audit_record (id, recorded_at, station, uid, parameter, command, outcome, line) "
                        "SELECT * FROM unnest($1::text[], $2::timestamptz[], $3::text[], $4::text[], $5::text[], "
                        "$6::text[], $7::text[], $8::text[]) "
                        "ON CONFLICT (id) DO NOTHING",
                        params);
    });
    saveSentOffset(batch.end);
}

// Sends the records of the last batch; one of lines that are no records only moves the mark of
// what was sent past them.
void sendLastBatch(PlantConnection& connection, const Batch& batch)
{
    if (batch.size > 0)
        sendBatch(connection, batch);
    else if (batch.end > 0)
        saveSentOffset(batch.end);
}

} // namespace

QString auditRecordId(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QString id = document.object().value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        return id;
    return QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex());
}

qint64 waitingRecordCount()
{
    qint64 size = 0;
    QFile file(auditFilePath());
    const QVector<TrailLine> lines = linesAfter(sentOffset(file.size()), &size);
    return std::count_if(lines.begin(), lines.end(), [](const TrailLine& line) { return !line.text.isEmpty(); });
}

UploadResult uploadWaitingRecords(PlantConnection& connection, int batchSize)
{
    UploadResult result;
    const UploadLock lock;
    if (!lock.held()) {
        result.busy = true;
        result.waiting = waitingRecordCount();
        return result;
    }
    qint64 trailSize = 0;
    const QVector<TrailLine> lines = linesAfter(sentOffset(QFileInfo(auditFilePath()).size()), &trailSize);
    qint64 left = std::count_if(lines.begin(), lines.end(), [](const TrailLine& line) { return !line.text.isEmpty(); });
    Batch batch;
    int notRecords = 0;
    for (const TrailLine& line : lines) {
        if (line.text.isEmpty()) {
            batch.end = line.end;
            continue;
        }
        const std::optional<AuditRecord> record = auditRecordFromJson(line.text);
        // Text the server would refuse (not UTF-8) would hold back every record after it.
        if (!record || QString::fromUtf8(line.text).toUtf8() != line.text) {
            ++notRecords;
            --left;
        } else {
            batch.add(auditRecordId(line.text), *record, line.text);
        }
        batch.end = line.end;
        if (batch.size >= batchSize) {
            sendBatch(connection, batch);
            left -= batch.size;
            result.sent += batch.size;
            batch = Batch();
        }
    }
    sendLastBatch(connection, batch);
    left -= batch.size;
    result.sent += batch.size;
    result.waiting = left;
    if (notRecords > 0)
        result.skipped.append(QStringLiteral("%1 line(s) of %2 are no audit records: they are not sent")
                                  .arg(notRecords)
                                  .arg(auditFilePath()));
    qCInfo(lcUpload) << result.sent << "records sent," << result.waiting << "waiting";
    return result;
}

} // namespace korvane
