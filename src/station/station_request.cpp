/*
 * Checks an operator's StationRequest and turns it into either a StationSetup or a
 * StationRequestFault with notes. buildStationSetup runs takeValues first and takeTemplate only
 * when the values raised no fault; both write into one setup and append to one notes list. On any
 * fault the notes are dropped and no setup is returned. Otherwise count, failure limit, overwrite
 * and device are copied from the request, and the count falls back to the number of value rows.
 */
#include "station/station_request.h"

#include "xml/dashboard_xml.h"

#include <algorithm>

namespace korvane {

namespace {

using Kind = StationRequestFault::Kind;

// The template's values into setup and the sections it holds values for; a fault otherwise.
std::optional<StationRequestFault> takeTemplate(const StationRequest& request, StationSetup& setup, QStringList& notes)
{
    const QString name = request.templateName.isEmpty() ? request.templatePath : request.templateName;
    QStringList rounded;
    // The file is checked whole first; any problem becomes an InvalidTemplate fault carrying the
    // list, and numbers taken rounded come back in rounded.
    if (const QStringList problems = checkDashboardFile(request.templatePath, {}, request.roundNumbers, &rounded);
        !problems.isEmpty())
        return StationRequestFault{Kind::InvalidTemplate, QStringLiteral("invalid file %1:").arg(name), problems};
    // Each rounding note is prefixed with the template's name so it can be told from the values
    // file's notes.
    for (const QString& note : rounded)
        notes.append(QStringLiteral("%1: %2").arg(name, note));
    // The file was checked whole: its import asks nothing and fails only on a file that
    // changed meanwhile.
    setup.templateDashboard = makeDashboard();
    // Imported into a fresh dashboard, so nothing from an earlier setup is left in it.
    const ImportResult imported = importCheckedDashboardFile(request.templatePath, setup.templateDashboard);
    if (!imported)
        return StationRequestFault{Kind::TemplateUnusable, QStringLiteral("%1 could not be imported").arg(name), {}};
    // A section is written only when the template holds something there; an empty one is noted and
    // left as each tag has it.
    for (int section = 0; section < kSectionCount; ++section) {
        const bool empty = imported.emptySections.at(std::size_t(section));
        setup.sections.at(std::size_t(section)) = !empty;
        if (empty)
            notes.append(QStringLiteral("%1 is empty in %2: each tag keeps what it holds there")
                             .arg(sectionCaption(section), name));
    }
    // A template with every section empty would write nothing, so it is refused.
    if (std::find(setup.sections.begin(), setup.sections.end(), true) == setup.sections.end())
        return StationRequestFault{Kind::TemplateUnusable, QStringLiteral("%1 holds no value").arg(name), {}};
    return std::nullopt;
}

// Each tag's own values: serial numbers, the rows of a values file, or none.
std::optional<StationRequestFault> takeValues(const StationRequest& request, StationSetup& setup, QStringList& notes)
{
    // A serial code takes precedence: when it is set, the values file is not looked at.
    if (!request.serialCode.isEmpty()) {
        const std::optional<ParameterIndex> index = serialParameterOf(request.serialCode);
        if (!index)
            return StationRequestFault{Kind::SerialCode,
                                       QStringLiteral("%1 %2 is not a text parameter (N, DU or Link)")
                                           .arg(request.serialCodeName, request.serialCode),
                                       {}};
        setup.serialIndex = *index;
        // Without a start only the parameter is set and the values stay as they are; the caller
        // supplies the serial source.
        if (!request.serialStart)
            return std::nullopt;
        // Values from 0 to kMaxSerialStart are allowed, e.g. -1 or one past the maximum are
        // refused.
        if (*request.serialStart < 0 || *request.serialStart > kMaxSerialStart)
            return StationRequestFault{
                Kind::SerialStart,
                QStringLiteral("the serial start needs a whole number from 0 to %1").arg(kMaxSerialStart), {}};
        setup.values = StationValues::serialNumbers(*index, *request.serialStart);
        return std::nullopt;
    }
    // Neither serial code nor values file: each tag gets the template alone.
    if (request.valuesPath.isEmpty())
        return std::nullopt;
    const QString name = request.valuesName.isEmpty() ? request.valuesPath : request.valuesName;
    QString error;
    QStringList problems;
    std::optional<QVector<QVector<StationValue>>> rows = loadStationValues(
        request.valuesPath, &error, request.delimiter, request.valuesName, {request.roundNumbers, &problems, &notes});
    if (!rows)
        return StationRequestFault{Kind::Values, error, problems};
    // A file holding only its header parses, but it would give no tag a value, so it is refused.
    if (rows->isEmpty())
        return StationRequestFault{Kind::Values, QStringLiteral("%1 has no row of values").arg(name), {}};
    setup.values = StationValues::rows(std::move(*rows));
    return std::nullopt;
}

} // namespace

StationSetupBuild buildStationSetup(const StationRequest& request)
{
    StationSetupBuild build;
    StationSetup setup;
    // Values are checked before the template, so a values fault is reported without touching the
    // template file.
    build.fault = takeValues(request, setup, build.notes);
    if (!build.fault)
        build.fault = takeTemplate(request, setup, build.notes);
    if (build.fault) {
        // Notes from a check that passed are dropped so that a fault comes without notes.
        build.notes.clear();
        return build;
    }
    // With a values file and no count, one tag per row.
    setup.count = request.count;
    // The row count fills in only a missing count, e.g. 4 rows and no count give a run of 4 tags;
    // a given count is kept even when it differs.
    if (!setup.count && setup.values.rowCount() > 0)
        setup.count = int(setup.values.rowCount());
    setup.maxFailures = request.maxFailures;
    setup.overwrite = request.overwrite;
    setup.reopen = request.device;
    build.setup = std::move(setup);
    return build;
}

} // namespace korvane
