/*
 * Runs a private PostgreSQL server for tests from the newest installation under
 * /usr/lib/postgresql, inside a temporary folder. It runs initdb with a password file, appends
 * configuration so the server listens only on a Unix socket in that folder, then runs pg_ctl
 * start. When run as root, the folder is handed to the user nobody, and run() starts initdb and
 * pg_ctl as nobody through runuser. createDatabase adds numbered databases with psql, and
 * sharedPostgres keeps one server per process; failures leave their reason in error_.
 */
#include "support/throwaway_postgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>
#include <pwd.h>
#include <unistd.h>

namespace korvane {

namespace {

// The bin folder of the newest server installed; empty when there is none.
QString serverBinFolder()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    // Folder names are compared as version numbers, so 16 beats 9.6, though it would not as text;
    // only folders holding an initdb count.
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(name);
        const QString bin = root.filePath(name + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && (best.isEmpty() || version > bestVersion)) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

} // namespace

ThrowawayPostgres::ThrowawayPostgres() = default;

ThrowawayPostgres::~ThrowawayPostgres()
{
    if (running_)
        stop();
}

bool ThrowawayPostgres::run(const QStringList& command, QString* output)
{
    QStringList words = command;
    QString program = words.takeFirst();
    if (asNobody_) {
        // As root, the program runs as the user nobody, who owns the server folder.
        words = QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + words;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder_->path());
    process.start(program, words);
    // A program that cannot start, or that runs for more than two minutes, fails with Qt's error
    // string.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        error_ = QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
        return false;
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    // A crash or a non-zero exit fails with the whole command line and its merged output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2").arg(command.join(QLatin1Char(' ')), text);
        return false;
    }
    return true;
}

bool ThrowawayPostgres::pgCtl(const QStringList& args)
{
    const QString data = folder_->filePath(QStringLiteral("data"));
    // -w makes pg_ctl wait until the server is up or down before it returns; the server's log goes
    // to server.log in the folder.
    return run(QStringList{bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-l"),
                           folder_->filePath(QStringLiteral("server.log")), QStringLiteral("-w")}
               + args);
}

bool ThrowawayPostgres::start()
{
    bin_ = serverBinFolder();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (scripts/setup installs it)");
        return false;
    }
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvane-pg-XXXXXX"));
    if (!folder_->isValid()) {
        error_ = QStringLiteral("no temporary folder for the server");
        return false;
    }
    asNobody_ = ::geteuid() == 0;
    if (asNobody_) {
        const passwd* nobody = ::getpwnam("nobody");
        // The folder must belong to nobody, since initdb and the server will run as that user.
        if (!nobody || ::chown(QFile::encodeName(folder_->path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = QStringLiteral("the server's folder cannot be given to the user nobody");
            return false;
        }
    }
    const QString passwordFile = folder_->filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(password().toUtf8() + '\n') < 0)
        return false;
    file.close();
    // Others may read the file because initdb may run as nobody, while the file belongs to the
    // user that created it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::WriteOwner);
    // The superuser is korvane, with scram-sha-256 for every connection, so clients need the
    // password; --no-sync skips flushing the new data folder.
    if (!run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"), folder_->filePath(QStringLiteral("data")),
              QStringLiteral("--username=korvane"), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--no-sync"),
              QStringLiteral("--no-instructions")}))
        return false;
    // Fast and private: no TCP, the socket in the folder, nothing flushed (a test's data is thrown away).
    QFile config(folder_->filePath(QStringLiteral("data/postgresql.conf")));
    if (!config.open(QIODevice::Append))
        return false;
    config.write(QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nfsync = off\n"
                                "synchronous_commit = off\nfull_page_writes = off\nmax_connections = 40\n"
                                "shared_buffers = 16MB\n")
                     .arg(folder_->path())
                     .toUtf8());
    config.close();
    return restart();
}

bool ThrowawayPostgres::stop()
{
    if (!running_)
        return true;
    // A failed stop leaves running_ true, so the destructor tries again.
    running_ = !pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
    return !running_;
}

bool ThrowawayPostgres::restart()
{
    running_ = pgCtl({QStringLiteral("start")});
    return running_;
}

QString ThrowawayPostgres::conninfo(const QString& database) const
{
    // A folder path as host makes libpq connect through the Unix socket in that folder; the
    // password is not part of this string.
    return QStringLiteral("host=%1 dbname=%2 user=korvane").arg(folder_->path(), database);
}

QString ThrowawayPostgres::createDatabase()
{
    // Names count up for the life of the object, as plant1, plant2 and so on; a failed creation
    // still uses up its number.
    const QString name = QStringLiteral("plant%1").arg(++databases_);
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password());
    psql.setProcessEnvironment(env);
    psql.setProcessChannelMode(QProcess::MergedChannels);
    // -X skips the startup file, and ON_ERROR_STOP makes a failing statement exit non-zero.
    psql.start(bin_ + QStringLiteral("/psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                 QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), conninfo(),
                                                 QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(name)});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        error_ = QString::fromLocal8Bit(psql.readAll());
        return {};
    }
    return name;
}

ThrowawayPostgres* sharedPostgres(QString* error)
{
    // Function-local statics: the server starts on the first call only and stops in its destructor
    // at exit. A failed start is never retried, and every later call gets the same error.
    static ThrowawayPostgres server;
    static bool started = server.start();
    if (!started)
        *error = server.errorText();
    return started ? &server : nullptr;
}

} // namespace korvane
