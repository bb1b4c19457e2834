#pragma once

#include "commands/commands.h"
#include "support/memory_line.h"
#include "support/recording_operator.h"
#include "tagdata/catalogue.h"

namespace korvane {

// The tool, the link and the simulated reader in one process: a command's context over an
// in-memory line on a virtual clock, connected, its console cleared and every tab visible.
struct InProcessReader {
    ReaderSimulator simulator;
    VirtualLinkClock clock;
    MemoryLine line{simulator, clock};
    RecordingOperator op;
    ReaderLink link{line, op, ReaderPacing::ReaderPaced, clock};
    Dashboard dashboard = makeDashboard();
    TagIdentity tag;
    CommandContext ctx{link, op, dashboard, tag};

    InProcessReader(const TagMemory& memory, const SimulatorSettings& settings);
};

} // namespace korvane
