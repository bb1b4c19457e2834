#pragma once

#include "plant/plant_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>

struct pg_conn;
struct pg_result;

namespace korvane {

// The rows a statement returned, as texts.
class PlantRows {
public:
    explicit PlantRows(pg_result* result);
    int count() const;
    // The field's text; empty for SQL NULL (isNull tells them apart).
    QString text(int row, int column) const;
    bool isNull(int row, int column) const;
    qint64 number(int row, int column) const;

private:
    std::shared_ptr<pg_result> result_;
};

// One statement parameter: UTF-8 text, or SQL NULL when it holds nothing.
using PlantValue = std::optional<QString>;

// One connection to the central database (libpq). Every statement with a value from outside goes
// through exec() with its values as parameters, never spliced into the SQL.
class PlantConnection {
public:
    // Connects; throws PlantError (Setting for an unusable string, Unreachable when no
    // connection can be made). connectTimeoutS bounds the wait for a server that does not
    // answer, unless the string sets connect_timeout itself.
    explicit PlantConnection(const QString& conninfo, int connectTimeoutS = 5);
    ~PlantConnection();
    PlantConnection(const PlantConnection&) = delete;
    PlantConnection& operator=(const PlantConnection&) = delete;

    // Runs one statement with its parameters ($1, $2, ...). Throws PlantError: Unreachable when
    // the connection dropped, Server when the server refused the statement.
    PlantRows exec(const char* sql, const QList<PlantValue>& params = {});
    // Runs constant SQL of several statements (schema migrations); no outside values.
    void execScript(const char* sql);

    // Runs work between BEGIN and COMMIT; a failure rolls back and is thrown on.
    template <typename Work>
    auto transaction(Work&& work)
    {
        exec("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                exec("COMMIT");
            } else {
                auto result = work();
                exec("COMMIT");
                return result;
            }
        } catch (const PlantError&) {
            rollback();
            throw;
        }
    }

    // "host:port/dbname" (or the socket folder for a local server), for status lines.
    QString serverName() const;
    bool isOpen() const;

private:
    void rollback();
    PlantError failure(const QString& what) const;

    pg_conn* conn_ = nullptr;
};

} // namespace korvane
