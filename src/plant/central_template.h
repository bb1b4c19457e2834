#pragma once

#include "plant/plant_connection.h"

#include <QByteArray>

namespace korvane {

// A dashboard file stored centrally under a name; each put makes the next version.
struct CentralTemplate {
    QString name;
    int version = 0;
    QString sha256; // of content, lower-case hex
    QByteArray content;

    // "NAME v3", as records and start lines name it.
    QString label() const;
};

QString sha256Hex(const QByteArray& bytes);

// Stores content as the name's next version (1 for a new name), in one transaction that waits
// for another put of the same name. Returns what was stored. Throws PlantError.
CentralTemplate putCentralTemplate(PlantConnection& connection, const QString& name, const QByteArray& content,
                                   const QString& station);

// The name's current (highest) version; nothing when there is none. Throws PlantError.
std::optional<CentralTemplate> currentCentralTemplate(PlantConnection& connection, const QString& name);

} // namespace korvane
