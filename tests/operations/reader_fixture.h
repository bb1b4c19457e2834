#pragma once

#include "commands/commands.h"
#include "reader/serial_port_link.h"
#include "sim/tag_memory.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"
#include "tagdata/catalogue.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvane {

// The operations against korvane-reader-sim over its pty, through the real serial link.
class ReaderFixture : public ::testing::Test {
protected:
    // Starts the simulator (simTiming, then extraArgs) with tag and connects to it.
    void startReader(const TagMemory& tag, const QStringList& extraArgs = {});
    // The same with another serial link in front of the real one.
    void startReaderThrough(SerialLink& serial, const TagMemory& tag, const QStringList& extraArgs = {});
    // The tag image the simulator saved last.
    TagMemory savedTag();
    CommandContext& ctx() { return *ctx_; }
    // Selects a cell of the dashboard as the window's current cell.
    void selectRow(int section, int row);
    // Row of a parameter in its section grid.
    static int rowOf(ParameterIndex index);
    static int sectionOf(ParameterIndex index);

    // The simulator's timing options; a test may set others before it starts the reader.
    QStringList simTiming = {"--profile", "instant"};
    SimulatedReader sim;
    SerialPortLink port;
    RecordingOperator op;
    Dashboard dashboard = makeDashboard();
    TagIdentity tag;

private:
    std::unique_ptr<ReaderLink> link_;
    std::unique_ptr<CommandContext> ctx_;
};

// A byte range of a bank as upper-case hex.
QString bankHex(const TagMemory& tag, int bank, int offset, int length);

} // namespace korvane
