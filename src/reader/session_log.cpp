/*
 * Writes a session log shared by the tool's processes and hides secrets on the way. Each line
 * passes through withoutSecrets and escapeControlChars and gets a time stamp and the process
 * prefix. Each append then goes out as one unbuffered write under the object's mutex. When the
 * file reaches its limit, rotate() shifts the numbered files under a lock file and reopens.
 * startSessionLog makes one such file per process, publishes it through activeLog and installs a
 * handler that copies Qt warnings into it before passing them on.
 */
#include "reader/session_log.h"

#include "tagdata/text_escape.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>

namespace korvane {

namespace {

const QString kHidden = QStringLiteral("<hidden>");

// Options whose value may be a secret: passwords, keys, tokens, database connections.
bool isSecretOption(const QString& name)
{
    // Matches anywhere in the name, ignoring case, so "--api-key" matches through key. The
    // anchored db part matches "--db" and "--db-host" but not "--dbg".
    static const QRegularExpression secret(
        QStringLiteral("pass|secret|token|key|dsn|conninfo|connection|database|^-+db($|-)|url"),
        QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

// A secret option that is a flag (the secret comes from elsewhere) takes no value.
bool takesValue(const QString& name)
{
    // Names ending "-stdin" or starting "--set-" are flags, so the argument after them is shown.
    return !name.endsWith(QLatin1String("-stdin")) && !name.startsWith(QLatin1String("--set-"));
}

} // namespace

QString sessionLogFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane-rfid/logs");
#else
    // Qt has no location for state: the variable, else its default.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG base directory rules require.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/korvane-rfid");
#endif
}

QString withoutSecrets(QString text)
{
    static const QRegularExpression assignment(
        QStringLiteral("\\b(password|passwd|pwd|secret|token)(\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s@]+@"));
    // Example: "password = 'x y'" becomes "password = <hidden>", keeping the name and separator.
    text.replace(assignment, QStringLiteral("\\1\\2") + kHidden);
    text.replace(userInfo, QStringLiteral("\\1") + kHidden + QLatin1Char('@'));
    return text;
}

QString commandLineWithoutSecrets(const QStringList& arguments)
{
    QStringList shown;
    bool hideNext = false;
    for (const QString& argument : arguments) {
        if (hideNext) {
            shown.append(kHidden);
            hideNext = false;
            continue;
        }
        // The name is the text before the first '=', or the whole argument when there is none.
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        // Example: "--token=abc" becomes "--token=<hidden>", and "--password abc" becomes
        // "--password <hidden>".
        if (argument.startsWith(QLatin1Char('-')) && isSecretOption(name)) {
            if (argument.contains(QLatin1Char('=')))
                shown.append(name + QLatin1Char('=') + kHidden);
            else {
                shown.append(argument);
                hideNext = takesValue(name);
            }
            continue;
        }
        // Other arguments keep only their inline secrets hidden, such as a URL's user and
        // password.
        shown.append(withoutSecrets(argument));
    }
    return escapeControlChars(shown.join(QLatin1Char(' ')));
}

QString logTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to a fixed offset makes the ISO text end with that offset, such as "+02:00".
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QStringList sessionHeader(const QString& program, const QStringList& arguments)
{
    return {QStringLiteral("%1 %2 started %3, process %4")
                .arg(program, fileVersionText(), logTimeStamp(), QString::number(QCoreApplication::applicationPid())),
            QStringLiteral("command line: %1").arg(commandLineWithoutSecrets(arguments))};
}

// A keep below 1 is raised to 1. The prefix is built once, since program and process id do not
// change.
SessionLogFile::SessionLogFile(const QString& path, const QString& program, qint64 limitBytes, int keep)
    : path_(path),
      prefix_(QStringLiteral(" [%1 %2] ").arg(program, QString::number(QCoreApplication::applicationPid()))),
      limitBytes_(limitBytes), keep_(std::max(keep, 1))
{
    open();
}

bool SessionLogFile::open()
{
    // A folder that cannot be made shows up as the open failure below.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_ = std::make_unique<QFile>(path_);
    // Unbuffered: every append is one write of whole lines at the file's end.
    if (file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        openError_.clear();
        return true;
    }
    openError_ = file_->errorString();
    // file_ is null after a failure, so append tries to open again on its next call.
    file_.reset();
    return false;
}

bool SessionLogFile::append(const QString& text)
{
    const QString stamp = logTimeStamp();
    QByteArray lines;
    // Splits at CRLF, LF or CR. Empty lines are dropped, and every kept line gets the same stamp.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.isEmpty())
            continue;
        lines += (stamp + prefix_ + escapeControlChars(withoutSecrets(line))).toUtf8() + '\n';
    }
    // Text with nothing but line breaks writes nothing and counts as success.
    if (lines.isEmpty())
        return true;
    // The lines are built before locking, so the mutex covers only the file work.
    const QMutexLocker lock(&mutex_);
    if (!file_ && !open())
        return false;
    const bool written = file_->write(lines) == lines.size();
    // Rotation runs after the write, so the line that crossed the limit stays in the file being
    // rotated.
    if (file_->size() >= limitBytes_)
        rotate();
    return written;
}

// Called with the mutex held. Another process may have rotated already: the file is then
// only opened anew.
void SessionLogFile::rotate()
{
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    // The size is checked again under the lock: if another process rotated meanwhile, nothing is
    // renamed. A lock not taken within 2000 ms also skips renaming, and a lock file older than
    // 10000 ms counts as stale.
    if (lock.tryLock(2000) && QFileInfo(path_).size() >= limitBytes_) {
        const auto numbered = [this](int n) { return path_ + QLatin1Char('.') + QString::number(n); };
        // Example with keep 3: .2 is removed, .1 becomes .2 and the file becomes .1, so three
        // files remain. With keep 1 the file is simply removed.
        QFile::remove(numbered(keep_ - 1));
        for (int n = keep_ - 2; n >= 1; --n)
            QFile::rename(numbered(n), numbered(n + 1));
        if (keep_ > 1)
            QFile::rename(path_, numbered(1));
        else
            QFile::remove(path_);
    }
    // The handle is replaced in every case, since the file at path_ may now be a new one.
    file_.reset();
    open();
}

namespace {

std::unique_ptr<SessionLogFile> processLog;
std::atomic<SessionLogFile*> activeLog{nullptr};
QtMessageHandler earlierHandler = nullptr;
thread_local bool inLogHandler = false;

void logWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // inLogHandler is per thread, so a warning raised while logging a warning is passed on but not
    // logged again, which would recurse.
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !inLogHandler) {
        inLogHandler = true;
        // The "default" category is left out of the text.
        const QString category = context.category && qstrcmp(context.category, "default") != 0
                                     ? QString::fromLatin1(context.category) + QStringLiteral(": ")
                                     : QString();
        logSession(QStringLiteral("warning: ") + category + message);
        inLogHandler = false;
    }
    // Every message still reaches the earlier handler, or stderr in Qt's format.
    if (earlierHandler)
        earlierHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void startSessionLog(const QString& program, const QStringList& arguments)
{
    // A second call, once a log is active, does nothing.
    if (activeLog.load())
        return;
    processLog = std::make_unique<SessionLogFile>(sessionLogFolder() + QStringLiteral("/session.log"), program);
    if (!processLog->openError().isEmpty()) {
        std::fprintf(stderr, "%s: the session log %s could not be opened: %s\n", qPrintable(program),
                     qPrintable(processLog->path()), qPrintable(processLog->openError()));
        // On failure no log is published, so logSession stays a no-op.
        processLog.reset();
        return;
    }
    processLog->append(sessionHeader(program, arguments).join(QLatin1Char('\n')));
    // The header is written before the log is published, so it comes first among this process's
    // lines. The handler is installed last, once activeLog is set.
    activeLog = processLog.get();
    earlierHandler = qInstallMessageHandler(logWarnings);
}

void logSession(const QString& text)
{
    if (SessionLogFile* log = activeLog.load())
        log->append(text);
}

QString sessionLogPath()
{
    SessionLogFile* log = activeLog.load();
    return log ? log->path() : QString();
}

} // namespace korvane
