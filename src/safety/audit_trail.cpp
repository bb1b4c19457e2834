/*
 * Keeps the audit trail as one compact JSON object per line in the file auditFilePath() names, and
 * reads it back. Writers call open(), append() and sync() in that order on a POSIX descriptor
 * opened for append; appendAuditRecords does all three in one call. The descriptor closes with the
 * AuditLog object. Reading parses each line, reports lines it cannot use and keeps those of the
 * requested uid. It then settles the journal: for each intent only the last outcome stays, and an
 * intent with no outcome becomes interrupted.
 */
#include "safety/audit_trail.h"

#include "safety/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane {

namespace {

QString systemError()
{
    // Reads errno, so it must be called right after the failing call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of bytes, going on after a partial write or an interruption.
bool writeAll(int fd, const QByteArray& bytes)
{
    // EINTR retries the write. A write of 0 bytes ends with false rather than looping forever.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

std::optional<AuditRecord> auditRecordFromJson(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A missing key gives an empty string. "old" is kept only when it is a string, so a null old
    // value stays distinct from an empty one.
    const QJsonObject object = document.object();
    AuditRecord record;
    record.id = object.value(QStringLiteral("id")).toString();
    record.intent = object.value(QStringLiteral("intent")).toString();
    // The time is read as ISO text with milliseconds and held in UTC.
    record.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).toUTC();
    record.user = object.value(QStringLiteral("user")).toString();
    record.host = object.value(QStringLiteral("host")).toString();
    record.uid = object.value(QStringLiteral("uid")).toString();
    record.command = object.value(QStringLiteral("command")).toString();
    record.parameter = object.value(QStringLiteral("parameter")).toString();
    const QJsonValue oldValue = object.value(QStringLiteral("old"));
    if (oldValue.isString())
        record.oldValue = oldValue.toString();
    record.newValue = object.value(QStringLiteral("new")).toString();
    record.outcome = object.value(QStringLiteral("outcome")).toString();
    record.backup = object.value(QStringLiteral("backup")).toString();
    record.station = object.value(QStringLiteral("station")).toString();
    record.readerPort = object.value(QStringLiteral("readerPort")).toString();
    record.readerSerial = object.value(QStringLiteral("readerSerial")).toString();
    record.templateName = object.value(QStringLiteral("template")).toString();
    record.templateSha256 = object.value(QStringLiteral("templateSha256")).toString();
    // A line without a valid time, parameter or outcome is not a record.
    if (!record.time.isValid() || record.parameter.isEmpty() || record.outcome.isEmpty())
        return std::nullopt;
    return record;
}

QString auditUser()
{
    // Falls back to the numeric user id when the account has no name entry.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::getuid());
}

QString auditHost()
{
    return QSysInfo::machineHostName();
}

QByteArray auditRecordToJson(const AuditRecord& record)
{
    // "old" is written as JSON null when there is no old value.
    QJsonObject object{
        {"id", record.id},
        {"time", record.time.toUTC().toString(Qt::ISODateWithMs)},
        {"user", record.user},
        {"host", record.host},
        {"uid", record.uid},
        {"command", record.command},
        {"parameter", record.parameter},
        {"old", record.oldValue ? QJsonValue(*record.oldValue) : QJsonValue()},
        {"new", record.newValue},
        {"outcome", record.outcome},
        {"backup", record.backup},
        {"station", record.station},
    };
    // Written only when known, so that a record of a plain write stays as it was.
    const std::pair<const char*, const QString*> optional[] = {{"intent", &record.intent},
                                                               {"readerPort", &record.readerPort},
                                                               {"readerSerial", &record.readerSerial},
                                                               {"template", &record.templateName},
                                                               {"templateSha256", &record.templateSha256}};
    for (const auto& [key, value] : optional)
        if (!value->isEmpty())
            object.insert(QLatin1String(key), *value);
    // Compact output has no line breaks, so each record stays on one line for readAuditHistory.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString newAuditId()
{
    // Makes a random UUID, written without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString appendAuditRecords(const QVector<AuditRecord>& records)
{
    // With no records the file is not touched, and the empty string means success.
    if (records.isEmpty())
        return {};
    AuditLog log;
    QString failure = log.open();
    // Each step runs only if the ones before it succeeded. The first failure is returned, and the
    // destructor closes the file.
    if (failure.isEmpty())
        failure = log.append(records);
    if (failure.isEmpty())
        failure = log.sync();
    return failure;
}

AuditLog::~AuditLog()
{
    close();
}

QString AuditLog::open()
{
    // An open log is left as it is.
    if (fd_ >= 0)
        return {};
    path_ = auditFilePath();
    // The folder is made first, because O_CREAT makes the file but not its folders. The file gets
    // mode 0600, and O_CLOEXEC keeps it from programs this process starts.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return QStringLiteral("the folder of %1 could not be made").arg(path_);
    // O_APPEND: every write lands at the end, whatever else appends meanwhile.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return QStringLiteral("%1 could not be opened: %2").arg(path_, systemError());
    return {};
}

QString AuditLog::append(const QVector<AuditRecord>& records)
{
    if (fd_ < 0)
        return QStringLiteral("the audit trail is not open");
    // All records are joined into one buffer, one line each, and handed to writeAll together.
    QByteArray lines;
    for (const AuditRecord& record : records)
        lines += auditRecordToJson(record) + '\n';
    if (!writeAll(fd_, lines))
        return QStringLiteral("%1 could not be written: %2").arg(path_, systemError());
    return {};
}

QString AuditLog::sync()
{
    if (fd_ < 0)
        return QStringLiteral("the audit trail is not open");
    // fdatasync forces the written data to disk; append alone does not.
    if (::fdatasync(fd_) != 0)
        return QStringLiteral("%1 could not be flushed to disk: %2").arg(path_, systemError());
    return {};
}

void AuditLog::close()
{
    // fd_ becomes -1 either way, so a second close or the destructor does nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QVector<AuditRecord> settledAuditRecords(const QVector<AuditRecord>& journal)
{
    // A later outcome of an intent (after the verification, or when the write stopped) replaces
    // the earlier: the history shows one line per value.
    QHash<QString, qsizetype> lastOutcome;
    // Maps each intent id to the index of the last record that names it.
    for (qsizetype i = 0; i < journal.size(); ++i)
        if (!journal.at(i).intent.isEmpty())
            lastOutcome.insert(journal.at(i).intent, i);
    QVector<AuditRecord> records;
    for (qsizetype i = 0; i < journal.size(); ++i) {
        const AuditRecord& record = journal.at(i);
        // Example: [A id a, intended], [B intent a, written], [C intent a, verified] keeps only C.
        // With A alone, A is kept with its outcome set to interrupted.
        if (record.outcome != kAuditIntended) {
            // A record with no intent is kept as it is; one with an intent is kept only if it is
            // that intent's last.
            if (record.intent.isEmpty() || lastOutcome.value(record.intent) == i)
                records.append(record);
        } else if (!lastOutcome.contains(record.id)) {
            records.append(record);
            records.last().outcome = kAuditInterrupted;
        }
    }
    return records;
}

AuditHistory readAuditHistory(const QString& uid)
{
    AuditHistory history;
    QFile file(auditFilePath());
    // A missing file gives an empty history with no problems.
    if (!file.exists())
        return history;
    if (!file.open(QIODevice::ReadOnly)) {
        history.problems.append(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
        return history;
    }
    // number counts every line, blank ones included, so a reported line number matches the file.
    for (int number = 1; !file.atEnd(); ++number) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<AuditRecord> record = auditRecordFromJson(line);
        // A bad line is reported and skipped, and reading goes on. An empty uid keeps every
        // record.
        if (!record)
            history.problems.append(QStringLiteral("line %1 of %2 is not an audit record").arg(number).arg(file.fileName()));
        else if (uid.isEmpty() || record->uid == uid)
            history.journal.append(*record);
    }
    // journal keeps every parsed record; records is the settled view.
    history.records = settledAuditRecords(history.journal);
    return history;
}

} // namespace korvane
