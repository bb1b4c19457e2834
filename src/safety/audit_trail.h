#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace korvane {

// One line of the audit trail: what one write did to one parameter or part-list entry.
struct AuditRecord {
    QDateTime time; // UTC
    QString user;
    QString host;
    QString uid;
    QString command;   // "write" or "restore"
    QString parameter; // code or "Dn"
    std::optional<QString> oldValue; // what the tag held, when known
    QString newValue;
    QString outcome; // "written", "failed", "may be incomplete", "differs after write"
    QString backup;  // the backup file of the write, empty when none was made
    QString station = {}; // the station id (setting "station", else the host name)
    // The reader's port and its USB serial number (empty for a port without USB data).
    QString readerPort = {};
    QString readerSerial = {};
    // In a station run from a central template: its name and version ("NAME v3") and SHA-256.
    QString templateName = {};
    QString templateSha256 = {};

    bool operator==(const AuditRecord&) const = default;
};

// What a command's audit records name beside the write itself: the reader, and in a station
// run from a central template, the template.
struct AuditOrigin {
    // The station id; the host name when empty.
    QString station = {};
    QString readerPort = {};
    QString readerSerial = {};
    QString templateName = {};
    QString templateSha256 = {};
};

// The user and host that the records of this process name.
QString auditUser();
QString auditHost();

// Appends the records to the audit trail (auditFilePath()) as JSON lines, in one write, and
// flushes them to disk; the file is only ever appended to. Empty on success, else why not.
QString appendAuditRecords(const QVector<AuditRecord>& records);

struct AuditHistory {
    QVector<AuditRecord> records;
    // One line per line of the file that is not a record ("line 7: ...").
    QStringList problems;
};
// The records of the audit trail in file order, those of one tag when uid is given. A trail
// that does not exist yet is empty.
AuditHistory readAuditHistory(const QString& uid = {});

QByteArray auditRecordToJson(const AuditRecord& record);
// The record of one line of the trail; nothing when the line is not one.
std::optional<AuditRecord> auditRecordFromJson(const QByteArray& line);

} // namespace korvane
