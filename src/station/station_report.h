#pragma once

#include "station/station.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The station's words for its outcomes, the same in the command-line tool and the window.

// "OK", "FAILED", "SKIPPED", "IN PROGRESS" or "PASSED UNWRITTEN".
QString stationStatusWord(StationTagStatus status);
// Why the run ended: "every tag asked for was written", "stopped by the operator", ...
QString stationEndText(StationEnd end, int maxFailures);
// "N=1001" or "row 3: N=PUMP-7, DU=left"; "-" when the tag gets the template alone.
QString stationValuesText(const StationTagReport& report);
// The tag the run ended on: its name and values, whether its values are used up, why it
// stopped and what it may hold part of, one line each.
QStringList stationInProgressLines(const StationTagReport& report);
// "tag E004...: DU may be incomplete on the tag", one line per value.
QStringList stationIncompleteLines(const StationTagReport& report);
// "5 tags seen: 3 written, 1 failed, 0 skipped, 1 passed unwritten" (and ", 1 in progress")
QString stationCountsText(const StationSummary& summary);
// The own values the run did not write whole onto a tag, one line each ("not used: ...").
QStringList stationUnusedLines(const StationSummary& summary);

} // namespace korvane
