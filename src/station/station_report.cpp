/*
 * Turns a station run's outcomes into the fixed English texts that report them: a word for each
 * tag's status, why the run ended, a tag's values, what a tag may hold part of, and the summary
 * counts and unused values. Each function reads only the report or summary it is given and builds
 * a QString or QStringList, keeping no state between calls. stationInProgressLines builds on
 * stationValuesText and stationIncompleteLines, and stationValuesText relies on stationValueText
 * from the values code for each value.
 */
#include "station/station_report.h"

namespace korvane {

QString stationStatusWord(StationTagStatus status)
{
    switch (status) {
    case StationTagStatus::Written:
        return QStringLiteral("OK");
    case StationTagStatus::Skipped:
        return QStringLiteral("SKIPPED");
    case StationTagStatus::Failed:
        return QStringLiteral("FAILED");
    case StationTagStatus::Interrupted:
        return QStringLiteral("IN PROGRESS");
    case StationTagStatus::PassedUnwritten:
        return QStringLiteral("PASSED UNWRITTEN");
    case StationTagStatus::Spilled:
        // Spilled is reported as CHANGED: the tag may hold part of another tag's write, which
        // stationIncompleteLines spells out.
        return QStringLiteral("CHANGED");
    }
    // Reached only for a value outside the listed enumerators, giving an empty word.
    return {};
}

QString stationEndText(StationEnd end, int maxFailures)
{
    switch (end) {
    case StationEnd::CountReached:
        return QStringLiteral("every tag asked for was written");
    case StationEnd::TooManyFailures:
        // maxFailures is used only here, e.g. 3 gives "stopped after 3 failed tags in a row".
        return QStringLiteral("stopped after %1 failed tags in a row").arg(maxFailures);
    case StationEnd::ValuesUsedUp:
        return QStringLiteral("stopped: every row of the values file is used up");
    case StationEnd::Stopped:
        return QStringLiteral("stopped by the operator");
    case StationEnd::PortFailed:
        return QStringLiteral("stopped: the reader's port failed");
    }
    return {};
}

QString stationValuesText(const StationTagReport& report)
{
    QStringList texts;
    for (const StationValue& value : report.values)
        texts.append(stationValueText(value));
    // "-" stands for a tag with no own values.
    const QString joined = texts.isEmpty() ? QStringLiteral("-") : texts.join(QStringLiteral(", "));
    // With a source the text reads "row 3: N=PUMP-7, DU=left"; without one it is the joined values
    // alone, such as "N=1001".
    return report.valuesSource.isEmpty() ? joined : QStringLiteral("%1: %2").arg(report.valuesSource, joined);
}

QStringList stationIncompleteLines(const StationTagReport& report)
{
    // A Spilled tag may hold another tag's data, so its lines use other words than a tag cut off
    // in its own write.
    const QString words = report.status == StationTagStatus::Spilled
        ? QStringLiteral("tag %1: %2 of another tag's write may be on this tag")
        : QStringLiteral("tag %1: %2 may be incomplete on the tag");
    QStringList lines;
    for (const QString& name : report.mayBeIncomplete)
        lines.append(words.arg(report.uid, name));
    return lines;
}

QStringList stationInProgressLines(const StationTagReport& report)
{
    const QString used = report.valuesUsed ? QStringLiteral("its values are used up")
                                           : QStringLiteral("nothing was written to it; its values go to the next tag");
    QStringList lines{
        QStringLiteral("tag %1 (%2) was in progress: %3").arg(report.uid, stationValuesText(report), used)};
    for (const QString& reason : report.reasons)
        lines.append(QStringLiteral("tag %1: %2").arg(report.uid, reason));
    // Order: the in-progress line first, then one line per reason, then the incomplete lines.
    return lines + stationIncompleteLines(report);
}

QString stationCountsText(const StationSummary& summary)
{
    // The passes are named only when they differ from the tags seen, e.g. 5 tags in 6 passes adds
    // " in 6 passes".
    const QString passes = summary.passes() == summary.tags ? QString() : QStringLiteral(" in %1 passes").arg(summary.passes());
    // The two-string arg fills %2 and %3 at once, so 1 tag seen in 1 pass reads "1 tag seen: ..."
    // with nothing between.
    return QStringLiteral("%1 %2 seen%3: %4 written, %5 failed, %6 skipped, %7 passed unwritten%8")
        .arg(summary.tags)
        .arg(summary.tags == 1 ? QStringLiteral("tag") : QStringLiteral("tags"), passes)
        .arg(summary.written)
        .arg(summary.failed)
        .arg(summary.skipped)
        .arg(summary.passedUnwritten)
        .arg(summary.inProgress ? QStringLiteral(", 1 in progress") : QString());
}

QStringList stationUnusedLines(const StationSummary& summary)
{
    QStringList lines;
    for (const QString& values : summary.unusedValues)
        lines.append(QStringLiteral("not used (went onto a tag that was not written whole): %1").arg(values));
    // rowsNotReached is already a text such as "rows 5 to 7", used as it stands.
    if (!summary.rowsNotReached.isEmpty())
        lines.append(QStringLiteral("not used (no tag got them): %1 of the values file").arg(summary.rowsNotReached));
    return lines;
}

} // namespace korvane
