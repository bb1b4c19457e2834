#pragma once

#include "reader/reader_link.h"

#include <QSettings>
#include <QString>

namespace korvane {

// The tool's own settings (QSettings "Korvane"/"korvane-rfid"; under XDG_CONFIG_HOME on Linux).
namespace settings_keys {
inline constexpr const char* expertPasswordHash = "expertPasswordHash";
inline constexpr const char* readerPacing = "readerPacing";
inline constexpr const char* lastPort = "lastPort";
} // namespace settings_keys

// The settings store of the tool (returned by value: guaranteed elision, no copy).
QSettings openToolSettings();

// "fixed" selects fixed waits; anything else (or nothing) the reader-paced exchange.
ReaderPacing readerPacingSetting();
void setReaderPacingSetting(ReaderPacing pacing);

QString lastPortSetting();
void setLastPortSetting(const QString& portName);

} // namespace korvane
