#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace korvane {

// korvane-reader-sim as a child process serving a pty: for the tests and the benchmark.
class SimulatorProcess {
public:
    explicit SimulatorProcess(QString program) : program_(std::move(program)) {}
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it with arguments and waits for the port path it prints. False, with
    // errorText() saying why, when it did not come up.
    bool start(const QStringList& arguments);
    // Terminates it and waits for it; also done by the destructor.
    void stop();

    bool isRunning() const { return process_.state() == QProcess::Running; }
    // The pseudo-terminal's slave path, empty while it is not running.
    QString portPath() const { return portPath_; }
    QString errorText() const { return errorText_; }

private:
    QString program_;
    QProcess process_;
    QString portPath_;
    QString errorText_;
};

} // namespace korvane
