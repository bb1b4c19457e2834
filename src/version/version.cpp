#include "version/version.h"

namespace korvane {

QString fileVersionText()
{
    return QStringLiteral(KORVANE_VERSION_TEXT);
}

} // namespace korvane
