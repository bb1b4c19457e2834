/*
 * Runs a production station: run() loops waiting for a tag (waitForNewTag), hands it to passTag,
 * which writes it through writeTag, reports it and waits for it to leave, until endReached gives
 * an end or a port failure cannot be recovered. writeTag first reads the tag's name and the bytes
 * it will overwrite (readWhatItHolds), only then takes a serial when a source is set, and then
 * runs the shared write command over the template's rows plus the tag's own values. The members
 * summary_, failuresInRow_, arrived_, spilled_, written_, seen_ and reported_ carry the run's
 * state between these steps; run() resets them at its start. Before run() returns, every tag seen
 * but never reported gets a PassedUnwritten row.
 */
#include "station/station.h"

#include "commands/image_transfer.h"
#include "commands/operation_support.h"
#include "reader/serial_ports.h"
#include "safety/tag_knowledge.h"
#include "safety/write_safety.h"
#include "station/station_report.h"
#include "tagdata/validation.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <utility>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcStation, "korvane.station")

namespace {

// A stop request ends a pause within this time.
constexpr int kPauseSliceMs = 50;

// Looks only through the sections from snMainData to snGeomProperties and returns a 1-based row,
// so the first member of a section is row 1; an index in none of them gives a default
// DashboardRow.
DashboardRow rowOf(ParameterIndex index)
{
    for (int section = snMainData; section <= snGeomProperties; ++section)
        if (const qsizetype position = sectionMembers(section).indexOf(index); position >= 0)
            return {section, int(position) + 1};
    return {};
}

// Every row of the template's sections but the counters: a station never resets them.
QVector<DashboardRow> templateRows(const std::array<bool, kSectionCount>& sections)
{
    QVector<DashboardRow> rows;
    for (int section = 0; section < kSectionCount; ++section) {
        if (!sections.at(std::size_t(section)))
            continue;
        // The part list's row count is kPartListEntries, not its member count; every other section
        // has one row per member.
        const int count = section == snPartList ? kPartListEntries : int(sectionMembers(section).size());
        for (int row = 1; row <= count; ++row)
            if (const std::optional<TagValue> value = tagValueOf(section, row); value && !value->isCounter())
                rows.append({section, row});
    }
    return rows;
}

QStringList namesOf(const QVector<DashboardRow>& rows)
{
    QStringList names;
    for (const DashboardRow& row : rows)
        names.append(tagValueOf(row.section, row.row)->name);
    return names;
}

bool sameRow(const DashboardRow& a, const DashboardRow& b)
{
    return a.section == b.section && a.row == b.row;
}

// Each own value the shared check refuses, named with the check's message.
QStringList refusedValues(const QVector<StationValue>& values)
{
    QStringList problems;
    for (const StationValue& value : values)
        if (const QString problem = parameterTextProblem(value.index, value.text); !problem.isEmpty())
            problems.append(QStringLiteral("%1: %2").arg(QLatin1String(parameterDef(value.index).code), problem));
    return problems;
}

// Takes the report by value and returns the changed copy, so callers can write return
// ended(report, ...).
StationTagReport ended(StationTagReport report, StationTagStatus status, QStringList reasons)
{
    report.status = status;
    report.reasons = std::move(reasons);
    return report;
}

// The template with the tag's own values, its rows added to the rows to write; the values
// belong to the tag uid.
Dashboard tagDashboard(const Dashboard& templateDashboard, const QString& uid, const QVector<StationValue>& values,
                       QVector<DashboardRow>& rows)
{
    Dashboard dashboard = templateDashboard;
    // The values are bound to this tag's UID, with nothing yet known of what it holds;
    // readWhatItHolds fills that in before the write.
    dashboard.tagKnowledge = TagKnowledge{uid, {}};
    for (const StationValue& value : values) {
        const DashboardRow row = rowOf(value.index);
        dashboard.grid(row.section).setText(row.row, 1, value.text);
        dashboard.grid(row.section).setOrigin(row.row, ValueOrigin::Edited);
        // A row the template already writes is not added twice: only its text and origin change.
        if (std::none_of(rows.begin(), rows.end(), [&](const DashboardRow& r) { return sameRow(r, row); }))
            rows.append(row);
    }
    return dashboard;
}

// What the tag's name, read before anything is written, says.
enum class NameCheck {
    Unread,    // it could not be read
    NotText,   // its bytes are no text: something is on the tag
    HoldsData, // a name
    Blank,     // an empty name: a new tag
};

NameCheck checkName(const TagImage& held, const TagValue& name)
{
    // No hex means the name's bytes were not read; bytes that are read but do not decode are
    // NotText, and only a decoded empty text counts as Blank.
    const std::optional<QString> hex = held.valueHex(name);
    if (!hex)
        return NameCheck::Unread;
    const std::optional<QString> text = valueTextOf(name, *hex);
    if (!text)
        return NameCheck::NotText;
    return text->isEmpty() ? NameCheck::Blank : NameCheck::HoldsData;
}

// Why a tag whose name is not blank is not written.
QString nameRefusal(const TagImage& held, const TagValue& name)
{
    switch (checkName(held, name)) {
    case NameCheck::Unread:
        return QStringLiteral("its name (N) could not be read: nothing was written");
    case NameCheck::NotText:
        return QStringLiteral("its name (N) holds bytes that are no text");
    case NameCheck::HoldsData:
    case NameCheck::Blank:
        break;
    }
    // Unread has returned above, so valueHex(name) is set here.
    return QStringLiteral("it holds data (N = %1)").arg(valueTextOf(name, *held.valueHex(name)).value_or(QString()));
}

// The tag's outcome from its write: OK only when every value was written, acknowledged and
// read back equal.
StationTagReport outcomeOfWrite(StationTagReport report, CommandResult result, const QStringList& names)
{
    recordUnreached(result, names, ValueOutcome::NotWritten);
    report.written = result.names(ValueOutcome::Written);
    report.mayBeIncomplete = result.names(ValueOutcome::MayBeIncomplete);
    // A value that may be partly on the tag counts as used as well, so the next tag gets the next
    // values and this tag is not written again.
    report.valuesUsed = !report.written.isEmpty() || !report.mayBeIncomplete.isEmpty();
    // The checks run in order: another tag refused, then any outcome other than Completed or
    // AnswerUnclaimed is Interrupted, which lets passTag end the run or reopen the port; an
    // AnswerUnclaimed outcome falls through to Failed. Written needs success, verification and
    // every name written: 12 rows with 11 written is Failed.
    if (result.otherTagRefused)
        return ended(report, StationTagStatus::Failed,
                     {QStringLiteral("another tag (%1) came into the field: nothing was written").arg(result.tagUid)});
    if (result.outcome != CommandOutcome::Completed && result.outcome != CommandOutcome::AnswerUnclaimed)
        return ended(report, StationTagStatus::Interrupted, failureSummary(result));
    const bool everyValueWritten = report.written.size() == names.size();
    if (result.succeeded() && result.verified && everyValueWritten)
        return ended(report, StationTagStatus::Written, {});
    return ended(report, StationTagStatus::Failed, failureSummary(result));
}

} // namespace

int StationSummary::passes() const
{
    // Counts rows, not tags: a tag written and then presented again gives written 1 and skipped 1,
    // so passes() is 2 while tags is 1. The tag in progress counts as one pass.
    return written + failed + skipped + passedUnwritten + (inProgress ? 1 : 0);
}

double StationSummary::tagsPerMinute() const
{
    // For example 30 tags in 600000 ms give 30 * 60000 / 600000 = 3.0; a zero elapsed time gives 0
    // instead of dividing by it.
    return elapsedMs > 0 ? written * 60000.0 / double(elapsedMs) : 0.0;
}

bool StationSummary::succeeded() const
{
    // Only CountReached succeeds, and endReached gives it only when setup_.count is set, so a run
    // without a count never succeeds.
    return end == StationEnd::CountReached && !inProgress;
}

Station::Station(ReaderLink& link, Operator& op, StationSetup setup, StationListener& listener)
    : link_(link), op_(op), setup_(std::move(setup)), listener_(listener)
{
}

StationSummary Station::run()
{
    QElapsedTimer clock;
    clock.start();
    // Every piece of run state is reset, so a Station can run more than once.
    summary_ = {};
    failuresInRow_ = 0;
    arrived_.reset();
    written_.clear();
    seen_.clear();
    reported_.clear();
    for (;;) {
        if (const std::optional<StationEnd> end = endReached()) {
            summary_.end = *end;
            break;
        }
        try {
            const std::optional<QString> uid = waitForNewTag();
            if (!uid || !passTag(*uid))
                break;
        } catch (const UnclaimedAnswer& unclaimed) {
            // The link is in step again: the tags in the field are asked for anew.
            qCWarning(lcStation) << unclaimed.text();
            arrived_.reset();
        } catch (const PortError& error) {
            summary_.portError = error.text();
            if (!reopenPort(error.text()))
                break;
            summary_.portError.clear();
        }
    }
    // A port failure found by passTag, with no reopen set, has no error text of its own.
    if (summary_.end == StationEnd::PortFailed && summary_.portError.isEmpty())
        summary_.portError = QStringLiteral("The reader's port failed.");
    reportPassedTags();
    summary_.tags = int(seen_.size());
    summary_.rowsNotReached = setup_.values.rowsLeft();
    summary_.elapsedMs = clock.elapsed();
    return summary_;
}

bool Station::passTag(const QString& uid)
{
    StationTagReport report = writeTag(uid);
    // A tag is marked written even when its write failed, once anything may have reached it, so it
    // is skipped if it comes back.
    if (report.valuesUsed)
        written_.insert(uid);
    if (report.status == StationTagStatus::Interrupted) {
        // With a cancel, or no device to reopen, the run ends here: the tag becomes inProgress
        // rather than a reported row, and is put in reported_ so reportPassedTags does not give it
        // a PassedUnwritten row as well.
        if (link_.cancelled() || !setup_.reopen) {
            summary_.end = link_.cancelled() ? StationEnd::Stopped : StationEnd::PortFailed;
            reported_.insert(uid);
            if (report.valuesUsed)
                summary_.unusedValues.append(
                    QStringLiteral("%1 (tag %2, in progress)").arg(stationValuesText(report), uid));
            summary_.inProgress = std::move(report);
            return false;
        }
        // The port failed while the tag was written: it is named, and the run goes on once the
        // reader is back.
        report.status = StationTagStatus::Failed;
        reportTag(report);
        return reopenPort(QStringLiteral("it failed while tag %1 was written").arg(uid));
    }
    reportTag(report);
    QString inField = uid;
    // The spilled tag's row follows the written tag's, and the station then waits for the spilled
    // tag to leave instead; std::exchange clears spilled_ for the next tag.
    if (spilled_) {
        // The tag another's write may have landed on gets a row of its own and is not written.
        inField = spilled_->uid;
        saw(inField);
        written_.insert(inField);
        reportTag(*std::exchange(spilled_, std::nullopt));
    }
    // Once an end is reached, the station does not wait for the tag to leave, so the run ends at
    // once.
    if (!endReached())
        waitForLeave(inField);
    return true;
}

void Station::saw(const QString& uid)
{
    // Empty UIDs are ignored and each UID is kept once, in the order first seen.
    if (!uid.isEmpty() && !seen_.contains(uid))
        seen_.append(uid);
}

void Station::reportTag(StationTagReport report)
{
    // A tag skipped took none of the values: they go to the next tag.
    if (report.status == StationTagStatus::Skipped) {
        report.values.clear();
        report.valuesSource.clear();
    }
    reported_.insert(report.uid);
    count(report);
    // Values that were used up on a tag not fully written are listed, so the operator can see what
    // went where.
    if (report.valuesUsed && report.status != StationTagStatus::Written)
        summary_.unusedValues.append(QStringLiteral("%1 (tag %2, %3)")
                                         .arg(stationValuesText(report), report.uid, stationStatusWord(report.status)));
    listener_.tagFinished(report);
}

void Station::reportPassedTags()
{
    for (const QString& uid : std::as_const(seen_)) {
        if (reported_.contains(uid))
            continue;
        StationTagReport report;
        report.uid = uid;
        report.status = StationTagStatus::PassedUnwritten;
        report.reasons = {QStringLiteral("seen in the field; the run ended before it was written")};
        reportTag(report);
    }
}

bool Station::reopenPort(const QString& error)
{
    // The port is closed first in both cases; without a device to reopen, the run ends as
    // PortFailed.
    link_.serial().close();
    if (!setup_.reopen) {
        summary_.end = StationEnd::PortFailed;
        return false;
    }
    listener_.portLost(error);
    // Looks for the device each reopenPollMs until it connects; pause returns false on a cancel,
    // which ends the run as Stopped. An empty path means the device is not there yet.
    while (pause(setup_.reopenPollMs)) {
        const QString path = devicePath();
        if (path.isEmpty())
            continue;
        try {
            // The port counts as the reader only once it answered the connect steps and a marker.
            if (reconnectReader(link_, op_, path)) {
                listener_.portBack(path);
                return true;
            }
            qCInfo(lcStation) << "the device at" << path << "does not answer as the reader";
            link_.serial().close();
        } catch (const PortError& failure) {
            qCInfo(lcStation) << "the reader at" << path << "cannot be opened yet:" << failure.text();
            link_.serial().close();
        }
    }
    summary_.end = StationEnd::Stopped;
    return false;
}

QString Station::devicePath() const
{
    return locateDevice(setup_.reopen->path, setup_.reopen->usbIdentity);
}

std::optional<StationEnd> Station::endReached() const
{
    // A cancel is checked first, so a stop wins even when the count or the failure limit is
    // reached at the same time.
    if (link_.cancelled())
        return StationEnd::Stopped;
    if (setup_.count && summary_.written >= *setup_.count)
        return StationEnd::CountReached;
    if (failuresInRow_ >= setup_.maxFailures)
        return StationEnd::TooManyFailures;
    if (setup_.values.usedUp())
        return StationEnd::ValuesUsedUp;
    return std::nullopt;
}

void Station::count(const StationTagReport& report)
{
    // Only Written resets failuresInRow_; Skipped and PassedUnwritten leave it as it is. With
    // maxFailures 3, the sequence Failed, Skipped, Failed, Failed ends the run.
    switch (report.status) {
    case StationTagStatus::Written:
        ++summary_.written;
        failuresInRow_ = 0;
        break;
    case StationTagStatus::Skipped:
        ++summary_.skipped;
        break;
    case StationTagStatus::Failed:
    case StationTagStatus::Interrupted:
    case StationTagStatus::Spilled:
        ++summary_.failed;
        ++failuresInRow_;
        break;
    case StationTagStatus::PassedUnwritten:
        ++summary_.passedUnwritten;
        break;
    }
}

bool Station::pause(int ms)
{
    // Sleeps in slices of at most kPauseSliceMs, checking for a cancel between them: 120 ms sleeps
    // 50, 50 and 20. Returns false when cancelled.
    for (int slept = 0; slept < ms && !link_.cancelled(); slept += kPauseSliceMs)
        QThread::msleep(std::min(kPauseSliceMs, ms - slept));
    return !link_.cancelled();
}

std::optional<QString> Station::waitForNewTag()
{
    // A tag found by waitForLeave is used first; it is already in seen_.
    if (arrived_) {
        const QString uid = *arrived_;
        arrived_.reset();
        return uid;
    }
    listener_.activity(QStringLiteral("waiting for a tag"));
    while (!link_.cancelled()) {
        if (const std::optional<PresenceData> present = presentTag(link_)) {
            saw(present->tagUId);
            return present->tagUId;
        }
        if (!pause(setup_.pollMs))
            break;
    }
    return std::nullopt;
}

void Station::waitForLeave(const QString& uid)
{
    listener_.activity(QStringLiteral("waiting for tag %1 to leave").arg(uid));
    // Returns when no tag answers, when another tag answers (kept in arrived_ for the next pass)
    // or on a cancel.
    while (pause(setup_.pollMs)) {
        const std::optional<PresenceData> present = presentTag(link_);
        if (!present)
            return;
        if (present->tagUId != uid) {
            saw(present->tagUId);
            arrived_ = present->tagUId;
            return;
        }
    }
}

StationTagReport Station::writeTag(const QString& uid)
{
    StationTagReport report;
    report.uid = uid;
    // Checked before any values are taken, so a tag met again uses none of them.
    if (written_.contains(uid))
        return ended(report, StationTagStatus::Skipped, {QStringLiteral("written earlier in this run")});
    listener_.activity(QStringLiteral("writing tag %1").arg(uid));
    // The values are advanced below only when the write used them, so a tag that is refused or
    // skipped leaves them for the next tag.
    report.values = setup_.values.next();
    report.valuesSource = setup_.values.nextSource();
    if (const QStringList refused = refusedValues(report.values); !refused.isEmpty())
        return ended(report, StationTagStatus::Failed, refused);

    QVector<DashboardRow> rows = templateRows(setup_.sections);
    // A serial of the source is taken only once the tag may be written; its row is read for the
    // backup like the others.
    QVector<StationValue> ownValues = report.values;
    // An empty serial placeholder puts the serial's row into rows, so it is read for the backup;
    // putSerial sets its text once the tag may be written.
    if (setup_.serialSource)
        ownValues.append({setup_.serialIndex, QString()});
    Dashboard dashboard = tagDashboard(setup_.templateDashboard, uid, ownValues, rows);
    TagIdentity tag;
    CommandContext ctx{link_, op_, dashboard, tag};
    ctx.verifyAfterWrite = true;
    ctx.onlyValuesTag = true;
    ctx.readMode = ReadMode::Blocks;
    ctx.auditOrigin = setup_.auditOrigin;
    ctx.beforeVerification = [&] { listener_.activity(QStringLiteral("verifying tag %1").arg(uid)); };
    // Runs before takeSerial, so no serial is taken for a tag that is skipped or fails its read.
    if (std::optional<StationTagReport> refused = readWhatItHolds(ctx, rows, report))
        return *refused;

    std::optional<QString> serial;
    if (setup_.serialSource) {
        serial = takeSerial(uid);
        if (!serial)
            return ended(report, StationTagStatus::Failed,
                         {QStringLiteral("the run was stopped while waiting for a serial number: nothing was written")});
        if (std::optional<StationTagReport> refused = putSerial(*serial, dashboard, report))
            return *refused;
    }

    const CommandResult result = writeRowsCommand(ctx, rows);
    // A refused other tag still joins seen_, so it gets a row if it is never written.
    if (result.otherTagRefused)
        saw(result.tagUid);
    if (!result.spillUid.isEmpty())
        spilled_ = spillReport(result);
    report = outcomeOfWrite(report, result, namesOf(rows));
    if (report.valuesUsed)
        setup_.values.advance();
    // Runs after spilled_ is set, so finishSerial can name both tags the serial may be on.
    if (serial)
        finishSerial(*serial, report);
    return report;
}

StationTagReport Station::spillReport(const CommandResult& result) const
{
    StationTagReport report;
    report.uid = result.spillUid;
    report.status = StationTagStatus::Spilled;
    report.mayBeIncomplete = result.spilled;
    report.reasons = {QStringLiteral("changed by a spilled write: %1 (meant for tag %2)")
                          .arg(result.spilled.join(QStringLiteral(", ")), result.tagUid)};
    return report;
}

std::optional<StationTagReport> Station::readWhatItHolds(CommandContext& ctx, const QVector<DashboardRow>& rows,
                                                         const StationTagReport& report)
{
    QVector<TagValue> values;
    QVector<ByteRange> ranges;
    for (const DashboardRow& row : rows) {
        // The bytes of every row to write are gathered into one list of ranges for the single read
        // below.
        values.append(*tagValueOf(row.section, row.row));
        ranges += values.back().ranges;
    }
    // Its name first: it says whether the tag holds data. Then, when it may be written, what
    // the write will overwrite, for the backup.
    const TagValue name = *tagValueOf(snMainData, rowOf(piN).row);
    TagImage held;
    // A blank name may always be written; with overwrite, any name that was read may be written,
    // even one that is not text. A name that could not be read never may.
    const auto mayWrite = [&] {
        const NameCheck check = checkName(held, name);
        return check == NameCheck::Blank || (setup_.overwrite && check != NameCheck::Unread);
    };
    // Both reads share one bracket; the second runs only when the name read first allows a write.
    runBracketed(ctx, [&] {
        readIntoImage(ctx, name.ranges, {}, held);
        if (mayWrite())
            readIntoImage(ctx, ranges, {}, held);
    });
    // An answer nobody asked for ends the read, not the run: the link is in step again.
    if (ctx.result.outcome == CommandOutcome::AnswerUnclaimed)
        return ended(report, StationTagStatus::Failed, failureSummary(ctx.result));
    if (ctx.result.outcome != CommandOutcome::Completed)
        return ended(report, StationTagStatus::Interrupted, failureSummary(ctx.result));
    // A name that could not be read fails the tag; a tag that holds data is skipped.
    if (!mayWrite())
        return ended(report, checkName(held, name) == NameCheck::Unread ? StationTagStatus::Failed : StationTagStatus::Skipped,
                     {nameRefusal(held, name)});
    // Each value's bytes read here go into the dashboard's knowledge of this tag, which the write
    // command is given through ctx.
    for (const TagValue& value : values)
        if (const std::optional<QString> hex = held.valueHex(value))
            ctx.dashboard.tagKnowledge.setHeld(value.section, value.row, {*hex, true});
    return std::nullopt;
}

std::optional<StationTagReport> Station::putSerial(const QString& serial, Dashboard& dashboard,
                                                   StationTagReport& report)
{
    const StationValue value{setup_.serialIndex, serial};
    // The serial joins the tag's values, so it shows in the report and in the list of unused
    // values.
    report.values.append(value);
    const DashboardRow row = rowOf(value.index);
    dashboard.grid(row.section).setText(row.row, 1, value.text);
    if (const QStringList refused = refusedValues({value}); !refused.isEmpty()) {
        // A refused serial is handed back to the source as not written, with the check's messages
        // as its reason.
        setup_.serialSource->finish(serial, false, refused.join(QStringLiteral("; ")));
        return ended(report, StationTagStatus::Failed, refused);
    }
    return std::nullopt;
}

void Station::finishSerial(const QString& serial, const StationTagReport& report)
{
    // The serial is the tag's once its value was written and acknowledged; otherwise it is void.
    const QString name = tagValueOf(rowOf(setup_.serialIndex).section, rowOf(setup_.serialIndex).row)->name;
    const bool written = report.written.contains(name);
    QString reason = report.reasons.join(QStringLiteral("; "));
    // The reason with the most detail wins: a spill names both tags, a partial write says it may
    // be partly on the tag, and an empty reason becomes "it was not written".
    if (spilled_ && spilled_->mayBeIncomplete.contains(name))
        reason = QStringLiteral("it may be on tag %1 or on tag %2: %3").arg(report.uid, spilled_->uid, reason);
    else if (report.mayBeIncomplete.contains(name))
        reason = QStringLiteral("it may be partly on the tag: %1").arg(reason);
    if (reason.isEmpty())
        reason = QStringLiteral("it was not written");
    setup_.serialSource->finish(serial, written, written ? QString() : reason);
}

std::optional<QString> Station::takeSerial(const QString& uid)
{
    bool waited = false;
    for (;;) {
        QString why;
        if (std::optional<QString> serial = setup_.serialSource->take(uid, &why)) {
            // serialsWaiting is sent once per wait, and serialsBack only after one.
            if (waited)
                listener_.serialsBack();
            return serial;
        }
        if (!waited)
            listener_.serialsWaiting(why);
        waited = true;
        // A cancel while waiting gives nothing, and writeTag then fails the tag with nothing
        // written.
        if (!pause(setup_.serialRetryMs))
            return std::nullopt;
    }
}

} // namespace korvane
