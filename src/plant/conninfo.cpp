/*
 * Picks the central database's connection string and vets it before any connection is tried.
 * chooseDatabase takes the first non-empty source among the option, the environment and the tool's
 * settings, and returns it with a label for messages. conninfoProblem lets libpq parse the string
 * and refuses it when parsing fails or a password keyword has a value.
 */
#include "plant/conninfo.h"

#include "access/settings.h"

#include <QProcessEnvironment>
#include <libpq-fe.h>

namespace korvane {

DatabaseChoice chooseDatabase(const QString& option)
{
    if (!option.isEmpty())
        return {option, QStringLiteral("--db")};
    const QString environment = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KORVANE_DB"));
    if (!environment.isEmpty())
        return {environment, QStringLiteral("KORVANE_DB")};
    QSettings settings = openToolSettings();
    // When the setting is missing too, the connection string is empty and only the label tells
    // where it was looked for.
    return {settings.value(QLatin1String(settings_keys::database)).toString(), QStringLiteral("the database setting")};
}

QString conninfoProblem(const QString& conninfo)
{
    if (conninfo.trimmed().isEmpty())
        return QStringLiteral("the database connection string is empty");
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    // libpq's message may quote a part of the string, which may be a password: it is not shown.
    if (error)
        PQfreemem(error);
    if (!options)
        return QStringLiteral("the database connection string is malformed: give key=value pairs "
                              "(host=... dbname=...) or a postgresql:// URI");
    bool holdsPassword = false;
    // The option array ends at the entry whose keyword is null; a password keyword with an empty
    // value is not counted.
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (QByteArrayView(option->keyword) == "password" && option->val && *option->val)
            holdsPassword = true;
    PQconninfoFree(options);
    if (holdsPassword)
        return QStringLiteral("the database connection string holds a password: it is refused; give the password "
                              "through ~/.pgpass, PGPASSWORD or a service file");
    return {};
}

} // namespace korvane
