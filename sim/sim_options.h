#pragma once

#include "sim/simulator_settings.h"
#include "sim/tag_sequence.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

// The command line of korvane-reader-sim.
struct SimOptions {
    SimulatorSettings settings;
    QString linkPath;
    QString tagFile;
    bool demo = false;
    bool noTag = false;
    // Tags passing through the field one after another (empty: one tag that stays).
    QStringList sequence;
    QString sequenceFolder;
    TagSequence::Timing sequenceTiming;
    bool help = false;
    bool version = false;
};

// arguments[0] is the program name. Nothing, and *error set, for a wrong command line.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* error);

QString simUsage();

} // namespace korvane
