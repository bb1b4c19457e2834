#pragma once

#include "bench/bench_operator.h"
#include "bench/command_floor.h"
#include "bench/recording_link.h"
#include "commands/commands.h"
#include "reader/serial_port_link.h"
#include "sim/simulator_process.h"

#include <QCoreApplication>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace korvane::bench {

// Write ALL runs right after a Read ALL of the same tag (its backup comes from that read) and
// with values the tool has not read from the tag (it reads them for the backup first); the
// write of one changed value runs after a Read ALL with "only changed values".
enum class BenchCommand {
    Identification,
    ReadAllSections,
    ReadAllInBlocks,
    WriteAllAfterRead,
    WriteAllUnread,
    WriteOneChanged,
    ReadPartList
};
inline constexpr BenchCommand kBenchCommands[] = {BenchCommand::Identification,    BenchCommand::ReadAllSections,
                                                  BenchCommand::ReadAllInBlocks,   BenchCommand::WriteAllAfterRead,
                                                  BenchCommand::WriteAllUnread,    BenchCommand::WriteOneChanged,
                                                  BenchCommand::ReadPartList};
QString commandName(BenchCommand command);
// The command that does the same work as it is done without the row's improvement (Read ALL
// Sections per parameter for Read ALL in blocks); nothing for a command that has none.
std::optional<BenchCommand> baselineOf(BenchCommand command);

// The CPU time of this process, and the wall time since start, in milliseconds.
double processCpuMs();
double elapsedMs(std::chrono::steady_clock::time_point start);

// One timed run of a command.
struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
    CommandFloor floor;
    // The floor of the command's requests without its safety steps (a write's presence request
    // and its reads for the backup): what the command cost before them.
    double bareFloorMs = 0;
    // The floor without the presence requests that confirm the tag between a write's frames
    // (every one but the first): what the UID confirmation costs.
    double unconfirmedFloorMs = 0;
};

// The bench could not run a command as the operator would: the reader did not start, the
// port failed, or the command reported an error.
class BenchFailure : public std::runtime_error {
public:
    explicit BenchFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The simulated reader with the demo tag and one timing profile, with wire pacing, and the
// tool's side of the line: the real serial port, the reader link and a silent operator.
class BenchSession {
public:
    // Starts the reader, opens the port and reads the demo dashboard that Write ALL writes back.
    // Throws BenchFailure.
    BenchSession(TimingProfile profile, const QString& profileName);

    // Runs the command as the window runs it. Throws BenchFailure when it did not succeed.
    Sample measure(BenchCommand command, ReaderPacing pacing);
    // Exchanges between the link's proof markers; 0 sends none.
    void setProofInterval(int exchanges) { link_.setProofInterval(exchanges); }
    // The proof markers of the last command measured (the link's proof epochs it added).
    int markersOfLastCommand() const { return markersOfLast_; }

private:
    static CommandResult run(BenchCommand command, CommandContext& ctx);
    // The dashboard the command starts from; for a Write ALL after Read ALL, the Read ALL runs
    // here, untimed.
    Dashboard dashboardFor(BenchCommand command);
    void checkSucceeded(BenchCommand command, const CommandResult& result);

    TimingProfile profile_;
    SimulatorProcess sim_{QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-reader-sim")};
    SerialPortLink port_;
    RecordingLink recorder_{port_};
    BenchOperator op_;
    ReaderLink link_{recorder_, op_};
    // The tag as the reader holds it now, kept in step by replaying every command's requests.
    TagMemory tag_;
    TagIdentity identity_;
    Dashboard demoDashboard_;
    int markersOfLast_ = 0;
};

} // namespace korvane::bench
