#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace korvane::bench {

// korvane-reader-sim, from the folder of this program, as a child process serving a pty.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts it with arguments and waits for the port path it prints. False, with
    // errorText() saying why, when it did not come up.
    bool start(const QStringList& arguments);
    void stop();

    QString portPath() const { return portPath_; }
    QString errorText() const { return errorText_; }

private:
    QProcess process_;
    QString portPath_;
    QString errorText_;
};

} // namespace korvane::bench
