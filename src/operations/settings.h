#pragma once

#include "operations/commands.h"
#include "reader/reader_link.h"

#include <QSettings>
#include <QString>

namespace korvane {

// The tool's own settings (QSettings "Korvane"/"korvane-rfid"; under XDG_CONFIG_HOME on Linux).
namespace settings_keys {
inline constexpr const char* expertPasswordHash = "expertPasswordHash";
inline constexpr const char* readerPacing = "readerPacing";
inline constexpr const char* lastPort = "lastPort";
inline constexpr const char* resyncQuietMs = "resyncQuietMs";
inline constexpr const char* readMode = "readMode";
} // namespace settings_keys

// The settings store of the tool (returned by value: guaranteed elision, no copy).
QSettings openToolSettings();

// "fixed" selects fixed waits; anything else (or nothing) the reader-paced exchange.
ReaderPacing readerPacingSetting();
void setReaderPacingSetting(ReaderPacing pacing);

// How the window's Read Section and Read ALL Sections read: "blocks" selects block reads;
// anything else (or nothing) reads per parameter.
ReadMode readModeSetting();
void setReadModeSetting(ReadMode mode);

// How long the line must stay quiet after a failed exchange before the next request.
constexpr int kMinResyncQuietMs = 50;
constexpr int kMaxResyncQuietMs = 10000;
bool isValidResyncQuietMs(int ms);
// The stored time when it is a whole number in range, else kDefaultResyncQuietMs.
int resyncQuietMsSetting();

QString lastPortSetting();
void setLastPortSetting(const QString& portName);

} // namespace korvane
