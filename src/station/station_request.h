#pragma once

#include "station/station.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

// Far from the end of qint64, so that counting serial numbers up never overflows.
inline constexpr qint64 kMaxSerialStart = 999999999999999999;

// What an operator asks of a station run before it is checked, from the window's controls or
// the command line's options.
struct StationRequest {
    // The template: a dashboard file, checked whole before it is imported. Messages call it
    // templateName (a central template's label), its path when that is empty.
    QString templatePath;
    QString templateName;
    // Serial numbers go into the text parameter serialCode, counted up from serialStart, or
    // taken from a serial source when serialStart is not given. Messages call the code
    // serialCodeName.
    QString serialCode;
    std::optional<qint64> serialStart;
    QString serialCodeName = QStringLiteral("the serial code");
    // Or each tag takes a row of a values file (named valuesName, its path when empty).
    QString valuesPath;
    QString valuesName;
    QChar delimiter = QLatin1Char(',');
    // A number of the template or the values file with more decimals than its parameter keeps
    // is taken rounded (and noted), not refused.
    bool roundNumbers = false;
    // Nothing: one tag per row of a values file, or no end but the operator's without one.
    std::optional<int> count;
    int maxFailures = 3;
    bool overwrite = false;
    std::optional<StationSetup::Device> device;
};

// Why a request cannot run. text says it whole ("the serial code M is not a text parameter
// (N, DU or Link)"); for a template or a values file that is not valid, problems lists what is
// wrong in it.
struct StationRequestFault {
    enum class Kind { InvalidTemplate, TemplateUnusable, SerialCode, SerialStart, Values };
    Kind kind = Kind::TemplateUnusable;
    QString text;
    QStringList problems;
};

// A checked request: the setup a station runs with, or why there is none. notes say what the
// run leaves alone (a section empty in the template keeps what each tag holds there).
struct StationSetupBuild {
    std::optional<StationSetup> setup;
    std::optional<StationRequestFault> fault;
    QStringList notes;
};

// Checks a request and builds its setup: the template valid and holding a value, the serial
// code a text parameter and its start in range, the values file readable with a row. The serial
// source, the audit origin and the paces are the caller's to set.
StationSetupBuild buildStationSetup(const StationRequest& request);

} // namespace korvane
