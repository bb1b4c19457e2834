/*
 * Wraps one libpq connection to the central database and turns each failure into a PlantError with
 * a one-line message. The constructor vets the string with conninfoProblem, connects with fixed
 * defaults and sends server notices to the korvane.plant log. exec sends parameterised statements
 * and returns a PlantRows that shares ownership of the libpq result. failure decides from the
 * connection's state whether an error means a lost connection or a refused statement. rollback
 * serves the transaction template.
 */
#include "plant/plant_connection.h"

#include "plant/conninfo.h"

#include <QLoggingCategory>
#include <QVector>
#include <libpq-fe.h>

namespace korvane {

Q_LOGGING_CATEGORY(lcPlant, "korvane.plant")

namespace {

// libpq's message on one line: its own line breaks and tabs become spaces.
QString oneLine(const char* message)
{
    QString text = QString::fromUtf8(message).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.simplified();
}

} // namespace

// The shared_ptr frees the result with PQclear when the last copy of the rows goes, so rows
// returned from exec stay valid.
PlantRows::PlantRows(pg_result* result) : result_(result, PQclear) {}

int PlantRows::count() const
{
    return PQntuples(result_.get());
}

QString PlantRows::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}

bool PlantRows::isNull(int row, int column) const
{
    return PQgetisnull(result_.get(), row, column) != 0;
}

qint64 PlantRows::number(int row, int column) const
{
    // QByteArray::toLongLong yields 0 when the text is not an integer, so a NULL or non-numeric
    // field reads as 0.
    return QByteArray(PQgetvalue(result_.get(), row, column)).toLongLong();
}

PlantConnection::PlantConnection(const QString& conninfo, int connectTimeoutS)
{
    if (const QString problem = conninfoProblem(conninfo); !problem.isEmpty())
        throw PlantError(PlantError::Kind::Setting, problem);
    const QByteArray timeout = QByteArray::number(connectTimeoutS);
    const QByteArray dbname = conninfo.toUtf8();
    // The defaults come first: what the string itself sets (expanded from dbname) wins.
    const char* const keywords[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
    const char* const values[] = {timeout.constData(), "korvane-rfid", "UTF8", dbname.constData(), nullptr};
    // The final 1 makes libpq expand the dbname value as a whole connection string or URI.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_)
        throw PlantError(PlantError::Kind::Unreachable, QStringLiteral("the database cannot be reached: out of memory"));
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message is built before PQfinish, because the text from PQerrorMessage belongs to
        // the connection and goes with it.
        const PlantError error(PlantError::Kind::Unreachable,
                               QStringLiteral("the database cannot be reached: %1").arg(oneLine(PQerrorMessage(conn_))));
        PQfinish(conn_);
        conn_ = nullptr;
        throw error;
    }
    // The server's notices ("relation already exists, skipping") go to the diagnostics, not stderr.
    PQsetNoticeProcessor(
        conn_, [](void*, const char* message) { qCInfo(lcPlant) << "server notice:" << oneLine(message); }, nullptr);
    qCInfo(lcPlant) << "connected to" << serverName();
}

PlantConnection::~PlantConnection()
{
    if (conn_)
        PQfinish(conn_);
}

bool PlantConnection::isOpen() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

QString PlantConnection::serverName() const
{
    const QString host = QString::fromUtf8(PQhost(conn_));
    return QStringLiteral("%1:%2/%3").arg(host, QString::fromUtf8(PQport(conn_)), QString::fromUtf8(PQdb(conn_)));
}

PlantError PlantConnection::failure(const QString& what) const
{
    const QString message = oneLine(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK)
        return PlantError(PlantError::Kind::Unreachable,
                          QStringLiteral("the connection to the database was lost while %1: %2").arg(what, message));
    return PlantError(PlantError::Kind::Server, QStringLiteral("the database refused %1: %2").arg(what, message));
}

PlantRows PlantConnection::exec(const char* sql, const QList<PlantValue>& params)
{
    QVector<QByteArray> texts;
    QVector<const char*> pointers;
    texts.reserve(params.size());
    for (const PlantValue& param : params) {
        // A missing value becomes a null pointer, which libpq sends as SQL NULL. The other
        // pointers point into texts, which has to outlive PQexecParams.
        texts.append(param ? param->toUtf8() : QByteArray());
        pointers.append(param ? texts.back().constData() : nullptr);
    }
    pg_result* result = PQexecParams(conn_, sql, int(params.size()), nullptr, pointers.constData(), nullptr, nullptr, 0);
    // The result is wrapped before the status check, so it is cleared also when the error is
    // thrown.
    PlantRows rows(result);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The statement's first word names it in the message ("INSERT", "SELECT").
        const QString word = QString::fromLatin1(sql).simplified().section(QLatin1Char(' '), 0, 0);
        throw failure(QStringLiteral("a %1").arg(word));
    }
    return rows;
}

void PlantConnection::execScript(const char* sql)
{
    pg_result* result = PQexec(conn_, sql);
    const ExecStatusType status = PQresultStatus(result);
    // The script's result is freed at once, because only its status is needed.
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw failure(QStringLiteral("the schema"));
}

void PlantConnection::rollback()
{
    // Nothing is sent on a closed or broken connection. The ROLLBACK's own outcome is ignored, so
    // the caller sees the original error.
    if (!isOpen())
        return;
    pg_result* result = PQexec(conn_, "ROLLBACK");
    PQclear(result);
}

} // namespace korvane
