/*
 * Derives the tool's on-disk locations from one folder under the user's writable generic data
 * location: a per-UID backup folder and the audit trail file.
 */
#include "safety/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace korvane {

QString dataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("korvane-rfid"));
}

QString backupFolder(const QString& uid)
{
    QString name;
    // Example: UID "04:A1" becomes "04%3AA1", ':' being code 3A; ASCII letters and digits pass
    // unchanged.
    for (const QChar c : uid) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            name += c;
        else
            name += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    }
    // An empty UID gets the folder "%", which no other UID yields, since its "%" is always
    // followed by hex.
    return QDir(dataFolder()).filePath(QStringLiteral("backups/") + (name.isEmpty() ? QStringLiteral("%") : name));
}

QString auditFilePath()
{
    return QDir(dataFolder()).filePath(QStringLiteral("audit.jsonl"));
}

} // namespace korvane
