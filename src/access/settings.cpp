/*
 * Opens, saves and reads the tool's QSettings store, keeping its file owner-only on systems other
 * than Windows. openToolSettings creates the folder as 0700 and the file as 0600 before it returns
 * a fresh QSettings, and saveToolSettings syncs and then checks the permissions again. Each typed
 * getter opens its own instance and turns the stored string into a value, falling back to a
 * default when the string is missing or unknown. Each setter writes one or two keys and saves at
 * once.
 */
#include "access/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>

namespace korvane {

Q_LOGGING_CATEGORY(lcSettings, "korvane.settings")

namespace {

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// Any group or other bit on the file makes keepPrivate reset the mode to kOwnerOnlyFile.
constexpr QFile::Permissions kOthersAccess = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

bool ensureFolder(const QDir& folder)
{
    if (folder.exists())
        return true;
    // The parents are made with default permissions; only the settings folder itself is created
    // owner-only (read, write, search).
    QDir parent(QFileInfo(folder.absolutePath()).absolutePath());
    return parent.mkpath(QStringLiteral(".")) &&
           parent.mkdir(folder.dirName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// True when the settings file exists and only its owner may read or write it.
bool keepPrivate(const QString& path)
{
#ifdef Q_OS_WIN
    // The settings are a registry key under HKEY_CURRENT_USER there, the user's own.
    Q_UNUSED(path);
    return true;
#else
    const QFileInfo info(path);
    if (!ensureFolder(info.absoluteDir())) {
        qCWarning(lcSettings) << "cannot create the settings folder" << info.absolutePath();
        return false;
    }
    if (!info.exists()) {
        QFile file(path);
        // NewOnly fails when the file already exists, for instance when another process made it
        // between the check and the open. That case is not treated as an error.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile) && !file.exists()) {
            qCWarning(lcSettings) << "cannot create the settings file" << path << file.errorString();
            return false;
        }
    }
    // This runs on every open and save, so a mode widened by hand is narrowed again. A file that
    // is already owner-only is left as it is.
    if ((QFile::permissions(path) & kOthersAccess) && !QFile::setPermissions(path, kOwnerOnlyFile)) {
        qCWarning(lcSettings) << "cannot make the settings file owner-only" << path;
        return false;
    }
    return true;
#endif
}

} // namespace

QSettings openToolSettings()
{
    const auto open = [] {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvane"),
                         QStringLiteral("korvane-rfid"));
    };
    // QSettings can be neither copied nor moved: the file is made private through a first
    // instance, the one returned is built in place.
    keepPrivate(open().fileName());
    return open();
}

QString toolFilesFolder()
{
#ifdef Q_OS_WIN
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Korvane");
    // The folder is created on each call so that callers can write into it at once.
    QDir().mkpath(folder);
    return folder;
#else
    return QFileInfo(openToolSettings().fileName()).absolutePath();
#endif
}

bool saveToolSettings(QSettings& settings)
{
    settings.sync();
    // keepPrivate runs after sync, so it sees the file as sync left it. status is read after both,
    // so a write error from sync also returns false.
    return keepPrivate(settings.fileName()) && settings.status() == QSettings::NoError;
}

ReaderPacing readerPacingSetting()
{
    const QString value = openToolSettings().value(settings_keys::readerPacing).toString();
    // Only the exact string "fixed" changes the pacing; "Fixed" or any other spelling keeps the
    // reader-paced default.
    return value == QLatin1String("fixed") ? ReaderPacing::FixedWaits : ReaderPacing::ReaderPaced;
}

void setReaderPacingSetting(ReaderPacing pacing)
{
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::readerPacing,
                      pacing == ReaderPacing::FixedWaits ? QStringLiteral("fixed") : QStringLiteral("paced"));
    saveToolSettings(settings);
}

ReadMode readModeSetting()
{
    const QString value = openToolSettings().value(settings_keys::readMode).toString();
    return value == QLatin1String("blocks") ? ReadMode::Blocks : ReadMode::PerParameter;
}

void setReadModeSetting(ReadMode mode)
{
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::readMode,
                      mode == ReadMode::Blocks ? QStringLiteral("blocks") : QStringLiteral("perParameter"));
    saveToolSettings(settings);
}

bool decimalPointInFilesSetting()
{
    return openToolSettings().value(settings_keys::fileDecimalSeparator).toString() == QLatin1String("point");
}

bool isValidMarkerGiveUpMs(int ms)
{
    return ms >= kMinMarkerGiveUpMs && ms <= kMaxMarkerGiveUpMs;
}

int markerGiveUpMsSetting()
{
    bool ok = false;
    const int ms = openToolSettings().value(settings_keys::markerGiveUpMs).toString().toInt(&ok);
    // A value that is not a number, or one outside 300..60000 such as 100, gives the default.
    return ok && isValidMarkerGiveUpMs(ms) ? ms : kDefaultMarkerGiveUpMs;
}

QString lastPortSetting()
{
    return openToolSettings().value(settings_keys::lastPort).toString();
}

QString portSetting()
{
    return openToolSettings().value(settings_keys::port).toString();
}

QString lastPortUsbIdentitySetting()
{
    return openToolSettings().value(settings_keys::lastPortUsbIdentity).toString();
}

void setLastPortSetting(const QString& portName, const QString& usbIdentity)
{
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::lastPort, portName);
    settings.setValue(settings_keys::lastPortUsbIdentity, usbIdentity);
    saveToolSettings(settings);
}

QString lastFileFolderSetting()
{
    return openToolSettings().value(settings_keys::lastFileFolder).toString();
}

void setLastFileFolderSetting(const QString& folder)
{
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::lastFileFolder, folder);
    saveToolSettings(settings);
}

QString stationIdSetting()
{
    QSettings settings = openToolSettings();
    const QString station = settings.value(QLatin1String(settings_keys::station)).toString().trimmed();
    // A station made only of blanks counts as unset after trimming and falls back to the host
    // name.
    return station.isEmpty() ? QSysInfo::machineHostName() : station;
}

} // namespace korvane
