#pragma once

#include "sim/simulator_settings.h"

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
    bool help = false;
    bool version = false;
};

// arguments[0] is the program name. Nothing, and *error set, for a wrong command line.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* error);

QString simUsage();

} // namespace korvane
