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

    bool operator==(const AuditRecord&) const = default;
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

} // namespace korvane
