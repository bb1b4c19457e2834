#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

namespace korvane {

// The folder of the session logs: $XDG_STATE_HOME/korvane-rfid, by default
// ~/.local/state/korvane-rfid.
QString sessionLogFolder();

// The first lines of a session log and of a trace file: the program, its version, the time it
// started, its process id and its command line with every secret hidden.
QStringList sessionHeader(const QString& program, const QStringList& arguments);

// The command line with the value of every option that may carry a secret (a password, a
// database connection) replaced by "<hidden>".
QString commandLineWithoutSecrets(const QStringList& arguments);

// text with the secrets a line may carry hidden: "password=..." and the like, and the
// user and password of a URL ("postgresql://user:pw@host").
QString withoutSecrets(QString text);

// The time stamp that starts a log line: local time with its offset from UTC, to the millisecond.
QString logTimeStamp();

// A session log file, shared by every process of the tool: each line is appended whole with a
// single write, so that lines of several processes never mix. Once the file reaches its limit
// it is renamed to .1 (.1 to .2, and so on), keeping `keep` files in all, under a lock file so
// that two processes never rotate at once.
class SessionLogFile {
public:
    static constexpr qint64 kDefaultLimitBytes = 5 * 1024 * 1024;
    static constexpr int kDefaultKeep = 3;

    SessionLogFile(const QString& path, const QString& program, qint64 limitBytes = kDefaultLimitBytes,
                   int keep = kDefaultKeep);

    // Empty once the file is open, else why it is not.
    QString openError() const { return openError_; }
    QString path() const { return path_; }
    // Appends each line of text (split at line breaks, control characters escaped, secrets
    // hidden) with the time stamp and the program's name and process id.
    bool append(const QString& text);

private:
    bool open();
    void rotate();

    QString path_;
    QString prefix_;
    qint64 limitBytes_;
    int keep_;
    QMutex mutex_;
    std::unique_ptr<QFile> file_;
    QString openError_;
};

// The process's session log. startSessionLog opens it, writes the header and sends Qt's
// warnings to it as well (they still reach stderr); logSession appends lines. Both are safe
// from any thread; logSession does nothing before the log is started or when it could not be
// opened (said once on stderr).
void startSessionLog(const QString& program, const QStringList& arguments);
void logSession(const QString& text);
// The file this process logs to; empty when there is none.
QString sessionLogPath();

} // namespace korvane
