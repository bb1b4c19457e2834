#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace korvane {

// The outcome of the record a write makes before a value's first frame.
inline const QString kAuditIntended = QStringLiteral("intended");
// How the history shows an intent that no outcome followed: the command ended during the value.
inline const QString kAuditInterrupted = QStringLiteral("interrupted: may be partly on the tag");

// One line of the audit trail: what one write meant to do, or did, to one parameter or
// part-list entry. Before a value's first frame the write appends an intent (outcome
// "intended"); after it, an outcome record naming the intent's id.
struct AuditRecord {
    QString id;     // unique per record (a UUID without braces); empty in records of older versions
    QString intent; // an outcome record: the id of its intent; empty otherwise
    QDateTime time; // UTC
    QString user;
    QString host;
    QString uid;
    QString command;   // "write" or "restore"
    QString parameter; // code or "Dn"
    std::optional<QString> oldValue; // what the tag held, when known
    QString newValue;
    // "intended", "written", "failed", "may be incomplete", "not verified", "differs after write"
    QString outcome;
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

// A fresh record id.
QString newAuditId();

// Appends the records to the audit trail (auditFilePath()) as JSON lines, in one write, and
// flushes them to disk; the file is only ever appended to. Empty on success, else why not.
QString appendAuditRecords(const QVector<AuditRecord>& records);

// The audit trail held open by one command: each append is one write(2), so that a process
// killed right after it loses nothing of it; sync() puts it on the disk.
class AuditLog {
public:
    AuditLog() = default;
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    // Opens auditFilePath() for appending (made when missing). Empty on success, else why not.
    QString open();
    bool isOpen() const { return fd_ >= 0; }
    QString append(const QVector<AuditRecord>& records);
    // fdatasync: what was appended survives a power loss.
    QString sync();
    void close();

private:
    int fd_ = -1;
    QString path_;
};

struct AuditHistory {
    // One record per value a write meant to send: its outcome record, or its intent (shown
    // with kAuditInterrupted) when no outcome followed.
    QVector<AuditRecord> records;
    // Every record as the file holds it, intents included.
    QVector<AuditRecord> journal;
    // One line per line of the file that is not a record ("line 7: ...").
    QStringList problems;
};
// The records of the audit trail in file order, those of one tag when uid is given. A trail
// that does not exist yet is empty.
AuditHistory readAuditHistory(const QString& uid = {});

QByteArray auditRecordToJson(const AuditRecord& record);
// The record of one line of the trail; nothing when the line is not one.
std::optional<AuditRecord> auditRecordFromJson(const QByteArray& line);

// The history of a journal: outcome records and older records in file order, an intent in
// its place as kAuditInterrupted when no outcome names it, an intent with an outcome left out.
QVector<AuditRecord> settledAuditRecords(const QVector<AuditRecord>& journal);

} // namespace korvane
