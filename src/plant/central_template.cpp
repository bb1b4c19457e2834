/*
 * Stores and fetches versioned dashboard templates. putCentralTemplate hashes the content, then in
 * one transaction takes an advisory lock keyed by the name and inserts the highest existing
 * version plus one. The content travels as base64 text that the server decodes.
 * currentCentralTemplate fetches the highest version and throws when its bytes do not hash to the
 * stored value.
 */
#include "plant/central_template.h"

#include <QCryptographicHash>

namespace korvane {

QString CentralTemplate::label() const
{
    return QStringLiteral("%1 v%2").arg(name).arg(version);
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

CentralTemplate putCentralTemplate(PlantConnection& connection, const QString& name, const QByteArray& content,
                                   const QString& station)
{
    // The version stays 0 until the insert returns the one it took.
    CentralTemplate stored{name, 0, sha256Hex(content), content};
    connection.transaction([&] {
        // Two puts of one name at once: the second waits here and takes the version after.
        connection.exec("SELECT pg_advisory_xact_lock(hashtext('dashboard_template:' || $1))", {name});
        // For a new name, max over no rows is NULL, so coalesce gives 0 and the first version is
        // 1.
        const PlantRows rows = connection.exec(
            "INSERT INTO dashboard_template (name, version, sha256, content, station) "
            "SELECT $1, coalesce(max(version), 0) + 1, $2, decode($3, 'base64'), $4 FROM dashboard_template "
            "WHERE name = $1 RETURNING version",
            {name, stored.sha256, QString::fromLatin1(content.toBase64()), station});
        stored.version = int(rows.number(0, 0));
    });
    return stored;
}

std::optional<CentralTemplate> currentCentralTemplate(PlantConnection& connection, const QString& name)
{
    const PlantRows rows = connection.exec("SELECT version, sha256, encode(content, 'base64') FROM dashboard_template "
                                           "WHERE name = $1 ORDER BY version DESC LIMIT 1",
                                           {name});
    if (rows.count() == 0)
        return std::nullopt;
    // The content is decoded from base64 here, and the hash check below compares its SHA-256 with
    // the stored lower-case hex.
    CentralTemplate found{name, int(rows.number(0, 0)), rows.text(0, 1),
                          QByteArray::fromBase64(rows.text(0, 2).toLatin1())};
    // What arrives is checked against its recorded hash: a station never runs other bytes.
    if (sha256Hex(found.content) != found.sha256)
        throw PlantError(PlantError::Kind::Server,
                         QStringLiteral("the template %1 does not match its recorded SHA-256").arg(found.label()));
    return found;
}

} // namespace korvane
