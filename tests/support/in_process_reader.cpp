/*
 * Connects the reader, then forgets what connecting reported, so a test sees only its own
 * command's effects.
 */
#include "support/in_process_reader.h"

namespace korvane {

InProcessReader::InProcessReader(const TagMemory& memory, const SimulatorSettings& settings)
    : simulator(memory, settings)
{
    connectReader(link, op, QStringLiteral("memory"));
    op.clear();
    dashboard.sectionVisible.fill(true);
}

} // namespace korvane
