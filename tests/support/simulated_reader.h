#pragma once

#include "sim/simulator_process.h"
#include "sim/tag_memory.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace korvane {

// korvane-reader-sim as a child process for tests: start it, talk to portPath() through
// the real serial code, look at the tag image it saves, stop it.
class SimulatedReader {
public:
    SimulatedReader();
    SimulatedReader(const SimulatedReader&) = delete;
    SimulatedReader& operator=(const SimulatedReader&) = delete;

    // Starts the simulator with extraArgs (e.g. {"--demo", "--profile", "fram"}) and waits for
    // its port path. False, with errorText() saying why, when it did not come up.
    bool start(const QStringList& extraArgs = {});
    // Writes tag as the image tagPath() and starts with "--tag tagPath()"; the simulator
    // saves every change there.
    bool startWithTag(const TagMemory& tag, const QStringList& extraArgs = {});
    // Terminates the simulator and waits for it; also done by the destructor.
    void stop() { process_.stop(); }

    bool isRunning() const { return process_.isRunning(); }
    // The pseudo-terminal's slave path, empty before start().
    QString portPath() const { return process_.portPath(); }
    // The image file in the fixture's own temporary folder (pass it with --tag yourself if you like).
    QString tagPath() const;
    // The image as last saved by the simulator; nothing, and errorText() set, when it is unreadable.
    std::optional<TagMemory> savedTag();
    // Why start() or savedTag() failed.
    QString errorText() const { return errorText_; }

private:
    QTemporaryDir folder_;
    SimulatorProcess process_;
    QString errorText_;
};

} // namespace korvane
