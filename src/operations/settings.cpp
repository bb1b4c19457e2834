/*
 * Reads and writes the tool's per-user settings. Each call opens a new QSettings object on the
 * same store. Values are kept as strings, and each getter maps a missing or unknown string to a
 * fixed default instead of failing. The setters do not sync themselves and leave the writing to
 * QSettings.
 */
#include "operations/settings.h"

namespace korvane {

QSettings openToolSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvane"),
                     QStringLiteral("korvane-rfid"));
}

ReaderPacing readerPacingSetting()
{
    const QString value = openToolSettings().value(settings_keys::readerPacing).toString();
    // Only the exact string "fixed" selects fixed waits; any other value, including a missing key,
    // gives reader pacing.
    return value == QLatin1String("fixed") ? ReaderPacing::FixedWaits : ReaderPacing::ReaderPaced;
}

void setReaderPacingSetting(ReaderPacing pacing)
{
    // The temporary QSettings is destroyed at the end of the statement, and QSettings writes
    // pending changes at that point.
    openToolSettings().setValue(settings_keys::readerPacing,
                                pacing == ReaderPacing::FixedWaits ? QStringLiteral("fixed") : QStringLiteral("paced"));
}

ReadMode readModeSetting()
{
    const QString value = openToolSettings().value(settings_keys::readMode).toString();
    // Only "blocks" selects block reads; a missing or misspelt value falls back to per-parameter
    // reads.
    return value == QLatin1String("blocks") ? ReadMode::Blocks : ReadMode::PerParameter;
}

void setReadModeSetting(ReadMode mode)
{
    openToolSettings().setValue(settings_keys::readMode, mode == ReadMode::Blocks ? QStringLiteral("blocks")
                                                                                  : QStringLiteral("perParameter"));
}

bool isValidResyncQuietMs(int ms)
{
    return ms >= kMinResyncQuietMs && ms <= kMaxResyncQuietMs;
}

int resyncQuietMsSetting()
{
    bool ok = false;
    const int ms = openToolSettings().value(settings_keys::resyncQuietMs).toString().toInt(&ok);
    // Example: "75" gives 75; "abc", "20" or "20000" all give kDefaultResyncQuietMs, because they
    // either fail to parse or fall outside 50..10000.
    return ok && isValidResyncQuietMs(ms) ? ms : kDefaultResyncQuietMs;
}

QString lastPortSetting()
{
    return openToolSettings().value(settings_keys::lastPort).toString();
}

void setLastPortSetting(const QString& portName)
{
    openToolSettings().setValue(settings_keys::lastPort, portName);
}

} // namespace korvane
