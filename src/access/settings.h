#pragma once

#include "commands/commands.h"
#include "reader/reader_link.h"

#include <QSettings>
#include <QString>

namespace korvane {

// The tool's own settings (QSettings "Korvane"/"korvane-rfid"; under XDG_CONFIG_HOME on Linux).
namespace settings_keys {
inline constexpr const char* expertPasswordHash = "expertPasswordHash";
inline constexpr const char* expertPasswordFailures = "expertPasswordFailures";
inline constexpr const char* expertPasswordLastFailure = "expertPasswordLastFailure";
inline constexpr const char* readerPacing = "readerPacing";
inline constexpr const char* lastPort = "lastPort";
inline constexpr const char* lastPortUsbIdentity = "lastPortUsbIdentity";
inline constexpr const char* markerGiveUpMs = "markerGiveUpMs";
inline constexpr const char* readMode = "readMode";
inline constexpr const char* lastFileFolder = "lastFileFolder";
inline constexpr const char* port = "port";
inline constexpr const char* fileDecimalSeparator = "fileDecimalSeparator";
// The central database's connection string (never a password) and this station's id.
inline constexpr const char* database = "database";
inline constexpr const char* station = "station";
} // namespace settings_keys

// The settings store of the tool (returned by value: guaranteed elision, no copy). It holds the
// expert password hash, so its file is kept readable by its owner only (0600), created so before
// the first save (QSettings keeps the mode of an existing file when it saves), and its folder is
// created 0700 when missing.
QSettings openToolSettings();
// Writes pending changes and makes sure the file is still owner-only. False when either failed.
bool saveToolSettings(QSettings& settings);
// The folder of the tool's own files next to its settings: the settings file's folder; on
// Windows, where the settings are in the registry, Korvane in the user's local data folder.
QString toolFilesFolder();

// "fixed" selects fixed waits; anything else (or nothing) the reader-paced exchange.
ReaderPacing readerPacingSetting();
void setReaderPacingSetting(ReaderPacing pacing);

// How the window's Read Section and Read ALL Sections read: "blocks" selects block reads;
// anything else (or nothing) reads per parameter.
ReadMode readModeSetting();
void setReadModeSetting(ReadMode mode);

// How long the link keeps sending sync markers to an unanswering reader before a command fails.
constexpr int kMinMarkerGiveUpMs = 300;
constexpr int kMaxMarkerGiveUpMs = 60000;
bool isValidMarkerGiveUpMs(int ms);
// The stored time when it is a whole number in range, else kDefaultMarkerGiveUpMs.
int markerGiveUpMsSetting();

// The port of the last connection, and its device's USB identity (empty for a port without
// USB data), saved together so that the identity never belongs to another port.
QString lastPortSetting();
QString lastPortUsbIdentitySetting();
void setLastPortSetting(const QString& portName, const QString& usbIdentity);

// The command-line tool's reader port when none is given (set by hand in the settings file).
QString portSetting();

// How exported dashboard files write numbers: "point" with a decimal point, for any machine to
// read; anything else (or nothing) with the operator's decimal separator, as the cells show them.
bool decimalPointInFilesSetting();
// This station's id in audit records and the central database: the station setting, else the
// host name.
QString stationIdSetting();

// The folder of the last file the operator chose in a file dialog.
QString lastFileFolderSetting();
void setLastFileFolderSetting(const QString& folder);

} // namespace korvane
