#pragma once

#include <QString>

namespace korvane {

// The tool's folder in the user's data folder ($XDG_DATA_HOME, else ~/.local/share):
// korvane-rfid. It holds the backups and the audit trail.
QString dataFolder();
// korvane-rfid/backups/<UID>: a UID character other than a letter or digit is written as
// "%" and its hex code, so that no UID names another folder.
QString backupFolder(const QString& uid);
// korvane-rfid/audit.jsonl
QString auditFilePath();

} // namespace korvane
