/*
 * Both texts come from the build-time macro KORVANE_VERSION_TEXT; versionLine only puts the
 * program name in front.
 */
#include "version/version.h"

namespace korvane {

QString fileVersionText()
{
    return QStringLiteral(KORVANE_VERSION_TEXT);
}

QString versionLine(const QString& program)
{
    return program + QLatin1Char(' ') + fileVersionText();
}

} // namespace korvane
