/*
 * Runs the reader simulator from the build's bin folder as a child process, with its tag image in
 * a temporary folder the fixture owns.
 */
#include "support/simulated_reader.h"

namespace korvane {

SimulatedReader::SimulatedReader() : process_(QStringLiteral(KORVANE_BIN_DIR "/korvane-reader-sim")) {}

bool SimulatedReader::start(const QStringList& extraArgs)
{
    const bool started = process_.start(extraArgs);
    // Copied even on success, so errorText() follows the latest start.
    errorText_ = process_.errorText();
    return started;
}

bool SimulatedReader::startWithTag(const TagMemory& tag, const QStringList& extraArgs)
{
    if (!tag.save(tagPath(), &errorText_))
        return false;
    return start(QStringList{"--tag", tagPath()} + extraArgs);
}

QString SimulatedReader::tagPath() const
{
    return folder_.filePath("tag.json");
}

std::optional<TagMemory> SimulatedReader::savedTag()
{
    return TagMemory::load(tagPath(), &errorText_);
}

} // namespace korvane
