#pragma once

#include "commands/commands.h"
#include "commands/writing.h"
#include "station/station_values.h"

#include <QSet>
#include <array>
#include <optional>

namespace korvane {

// Serial numbers handed out elsewhere (a central pool), taken at the moment a tag is about to be
// written. The station asks for one only then, and says for each whether it went onto the tag.
class SerialSource {
public:
    virtual ~SerialSource() = default;
    // The serial for the tag uid; nothing while it cannot be had, *why saying why.
    virtual std::optional<QString> take(const QString& uid, QString* why) = 0;
    // The serial went onto its tag (written), or did not (void, with the reason).
    virtual void finish(const QString& serial, bool written, const QString& reason) = 0;
};

// What a station run writes and when it ends.
struct StationSetup {
    // The template: every tag gets its values of the sections below (never its counters).
    Dashboard templateDashboard = {};
    // The sections the template holds values for; one left empty in the template file keeps
    // what each tag holds.
    std::array<bool, kSectionCount> sections{};
    StationValues values = {};
    // When set, each tag's serial number comes from here into the text parameter serialIndex
    // (values then holds none).
    SerialSource* serialSource = nullptr;
    ParameterIndex serialIndex = piN;
    // How often the station asks again while serials cannot be had.
    int serialRetryMs = 500;
    // What the audit records of the run name (its template).
    AuditOrigin auditOrigin = {};
    // Ends the run once this many tags were written; nothing: runs until stopped.
    std::optional<int> count = std::nullopt;
    // Ends the run after this many failed tags in a row.
    int maxFailures = 3;
    // Writes also a tag that already holds data (a name).
    bool overwrite = false;
    // The presence request's pace while the station waits for a tag to come or to leave.
    int pollMs = 250;

    // The reader's device. When set and the port fails, the station closes it, waits for the
    // device to come back (the same path, or the same USB identity at another path), opens it
    // again as CONNECT does and goes on; otherwise a port failure ends the run.
    struct Device {
        QString path;
        QString usbIdentity; // empty for a port that is no USB device
    };
    std::optional<Device> reopen = std::nullopt;
    // How often the station looks for a device that has gone.
    int reopenPollMs = 1000;
};

enum class StationTagStatus {
    Written,     // every value written, acknowledged and read back equal
    Failed,      // the reasons say what went wrong; mayBeIncomplete what the tag may hold part of
    Skipped,     // it already holds data and the run does not overwrite, or it was written
                 // earlier in the run (a run writes each tag once)
    Interrupted, // the run ended while it was being written
    PassedUnwritten, // a presence request saw it, and the run ended before it was written
    Spilled,     // another tag's write may have landed on it (mayBeIncomplete names what)
};

// The outcome of one tag.
struct StationTagReport {
    QString uid;
    // Its own values, and where they come from ("row 3" of a values file).
    QVector<StationValue> values;
    QString valuesSource;
    StationTagStatus status = StationTagStatus::Failed;
    QStringList reasons;
    // The values written and acknowledged, and those the tag may hold part of.
    QStringList written;
    QStringList mayBeIncomplete;
    // Its values were used up (something was written): the next tag gets the next ones.
    bool valuesUsed = false;
};

enum class StationEnd {
    CountReached,    // the tags asked for were written
    TooManyFailures, // maxFailures tags in a row failed
    ValuesUsedUp,    // every row of the values file went onto a tag before the count was reached
    Stopped,         // the operator stopped the run
    PortFailed,      // the reader's port failed
};

struct StationSummary {
    StationEnd end = StationEnd::Stopped;
    int written = 0;
    int failed = 0;
    int skipped = 0;
    int passedUnwritten = 0;
    qint64 elapsedMs = 0;
    // Own values that went onto a tag that was not written whole ("row 3: N=PUMP-7 (tag
    // E004..., FAILED)"), and the rows of a values file the run never reached ("rows 5 to 9").
    QStringList unusedValues;
    QString rowsNotReached;
    // Why the port failed, when it did.
    QString portError;
    // The tag being written when the run ended (status Interrupted).
    std::optional<StationTagReport> inProgress;

    // Every tag the run saw, each once however often it passed.
    int tags = 0;
    // Its rows: a tag that passed twice has two.
    int passes() const;
    // Tags written per minute of the run.
    double tagsPerMinute() const;
    // Everything asked was done: the count of tags written reached, no tag left half-done.
    bool succeeded() const;
};

// Receives each tag's outcome as the run goes.
class StationListener {
public:
    virtual ~StationListener() = default;
    virtual void tagFinished(const StationTagReport& report) = 0;
    // The port failed: the station closed it and waits for the device to come back.
    virtual void portLost(const QString& /*error*/) {}
    // The device is back at path, connected again.
    virtual void portBack(const QString& /*path*/) {}
    // No serial can be had (why): the station takes no tag until one can.
    virtual void serialsWaiting(const QString& /*why*/) {}
    // Serials can be had again: the station goes on.
    virtual void serialsBack() {}
    // What the station does now: "waiting for a tag", "writing tag E004...", ...
    virtual void activity(const QString& /*text*/) {}
};

// The production station: waits for a tag, writes it from the template and its own values
// through the write command (UID guard, backup, audit trail, verification), reports it, waits
// for it to leave, and so on until an end. Between its steps it ends when the link is
// cancelled (ReaderLink::requestCancel); a write in progress stops between two values.
class Station {
public:
    // link: connected to the reader. op: the write command's console, status and questions
    // (another tag than the one found is never written when it answers No).
    Station(ReaderLink& link, Operator& op, StationSetup setup, StationListener& listener);

    StationSummary run();

private:
    std::optional<QString> waitForNewTag();
    void waitForLeave(const QString& uid);
    StationTagReport writeTag(const QString& uid);
    // The row of a tag that a write of another may have landed on.
    StationTagReport spillReport(const CommandResult& result) const;
    // Reads the tag's name and, when it may be written, what the write overwrites (for the
    // backup); the tag's report when it is not written.
    std::optional<StationTagReport> readWhatItHolds(CommandContext& ctx, const QVector<DashboardRow>& rows,
                                                    const StationTagReport& report);
    // The serial goes into the tag's values; the tag's report when the serial is refused.
    std::optional<StationTagReport> putSerial(const QString& serial, Dashboard& dashboard, StationTagReport& report);
    // Tells the source whether the serial went onto its tag.
    void finishSerial(const QString& serial, const StationTagReport& report);
    // The serial of the source for the tag; nothing when the run was stopped while waiting.
    std::optional<QString> takeSerial(const QString& uid);
    // Runs one tag from its arrival to its leaving; false when the run ends with it.
    bool passTag(const QString& uid);
    // Waits for the reader to come back after a port failure; false when the run ends instead.
    bool reopenPort(const QString& error);
    QString devicePath() const;
    bool pause(int ms);
    void count(const StationTagReport& report);
    std::optional<StationEnd> endReached() const;
    void saw(const QString& uid);
    void reportTag(StationTagReport report);
    // The tags seen and never given a row: a row each, passed unwritten.
    void reportPassedTags();

    ReaderLink& link_;
    Operator& op_;
    StationSetup setup_;
    StationListener& listener_;
    StationSummary summary_;
    int failuresInRow_ = 0;
    // A tag that came into the field while the station waited for the one before to leave.
    std::optional<QString> arrived_;
    // The tag the last write spilled onto, with its row.
    std::optional<StationTagReport> spilled_;
    // The tags something was written to in this run: none is written twice.
    QSet<QString> written_;
    // Every tag a presence request saw, in order, and those given a row.
    QStringList seen_;
    QSet<QString> reported_;
};

} // namespace korvane
