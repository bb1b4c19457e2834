/*
 * Builds and reads the CommandResult that commands fill as they run. record keeps one outcome per
 * name, and the lookups filter those outcomes. writeVerdict folds a write's outcome together with
 * the differing and notVerified lists into a single verdict per value. failureSummary turns a
 * result into the operator's lines: the interruption first, then the refusal, then each kind of
 * failure, and the untouched values last.
 */
#include "commands/command_result.h"

#include "reader/reader_link.h"

#include <algorithm>

namespace korvane {

namespace {

bool isFailure(ValueOutcome outcome)
{
    // Read, Written, Unchanged and Untouched are the only outcomes that are not failures; any
    // other outcome, including one added later, counts as a failure.
    return outcome != ValueOutcome::Read && outcome != ValueOutcome::Written && outcome != ValueOutcome::Unchanged
        && outcome != ValueOutcome::Untouched;
}

struct FailureWords {
    const char* one;
    const char* many;
};

// "1 value could not be read: DU" / "3 values could not be read: DU, Link, D5"
QString countedLine(const QStringList& names, const FailureWords& words)
{
    // The names {DU, Link, D5} give "3 values could not be read: DU, Link, D5"; a single name
    // takes words.one and "value".
    const bool one = names.size() == 1;
    return QStringLiteral("%1 %2 %3: %4")
        .arg(QString::number(names.size()), one ? QStringLiteral("value") : QStringLiteral("values"),
             QLatin1String(one ? words.one : words.many), names.join(QStringLiteral(", ")));
}

} // namespace

QString unshownBytesText(const UnshownBytes& unshown)
{
    // {"N", 2} gives "N holds 2 bytes that cannot be shown…"; a count of 1 takes "byte".
    return QStringLiteral("%1 holds %2 %3 that cannot be shown; a copy through a file will not carry them")
        .arg(unshown.name, QString::number(unshown.count),
             unshown.count == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
}

void CommandResult::record(const QString& name, ValueOutcome outcome)
{
    // Names stay unique: a later report replaces the outcome but keeps the place of the first
    // report, so result order follows first reports.
    const auto it = std::find_if(values.begin(), values.end(), [&](const ValueReport& v) { return v.name == name; });
    if (it != values.end())
        it->outcome = outcome;
    else
        values.append({name, outcome});
}

QStringList CommandResult::names(ValueOutcome outcome) const
{
    QStringList found;
    for (const ValueReport& value : values)
        if (value.outcome == outcome)
            found.append(value.name);
    return found;
}

QStringList CommandResult::failedNames() const
{
    QStringList found;
    for (const ValueReport& value : values)
        if (isFailure(value.outcome))
            found.append(value.name);
    return found;
}

bool CommandResult::succeeded() const
{
    // Untouched values do not fail this test, yet failureSummary still lists them, so a succeeded
    // result can have a non-empty summary.
    return outcome == CommandOutcome::Completed && failedNames().isEmpty() && differing.isEmpty() && notVerified.isEmpty()
        && blocksNotReadBack == 0 && refusal.isEmpty() && stopReason.isEmpty()
        && auditError.isEmpty();
}

std::optional<WriteVerdict> writeVerdict(const CommandResult& result, const QString& name)
{
    const auto it = std::find_if(result.values.begin(), result.values.end(),
                                 [&](const ValueReport& value) { return value.name == name; });
    if (it == result.values.end())
        return std::nullopt;
    switch (it->outcome) {
    case ValueOutcome::Written:
        // A difference wins over notVerified when a name is in both lists.
        if (result.differing.contains(name))
            return WriteVerdict::Differs;
        return result.notVerified.contains(name) ? WriteVerdict::NotVerified : WriteVerdict::Written;
    case ValueOutcome::MayBeIncomplete:
        return WriteVerdict::MayBeIncomplete;
    case ValueOutcome::NotWritten:
    case ValueOutcome::Skipped:
    case ValueOutcome::ReadFailed:
        return WriteVerdict::Failed;
    case ValueOutcome::Read:
    case ValueOutcome::Unchanged:
    // These outcomes were never meant to be written, so they get no verdict, like a name that was
    // never recorded.
    case ValueOutcome::Untouched:
        break;
    }
    return std::nullopt;
}

QStringList namesWithVerdict(const CommandResult& result, WriteVerdict verdict)
{
    QStringList found;
    for (const ValueReport& value : result.values)
        if (writeVerdict(result, value.name) == verdict)
            found.append(value.name);
    return found;
}

void recordUnreached(CommandResult& result, const QStringList& requested, ValueOutcome outcome)
{
    for (const QString& name : requested) {
        // A name that already has a report keeps it; only names missing from the result get
        // outcome, so earlier reports are not overwritten.
        const bool recorded = std::any_of(result.values.begin(), result.values.end(),
                                          [&](const ValueReport& value) { return value.name == name; });
        if (!recorded)
            result.record(name, outcome);
    }
}

QStringList failureSummary(const CommandResult& result)
{
    QStringList lines;
    // Outcome holds one value, so at most one interruption line is added; Completed adds none.
    if (result.outcome == CommandOutcome::Cancelled)
        lines.append(QStringLiteral("The command was cancelled before its end."));
    else if (result.outcome == CommandOutcome::PortFailed)
        lines.append(QStringLiteral("The command was stopped: the reader's port failed."));
    else if (result.outcome == CommandOutcome::ReaderSilent)
        lines.append(QStringLiteral("The command was stopped: the reader does not answer."));
    else if (result.outcome == CommandOutcome::AnswerUnclaimed)
        lines.append(unclaimedAnswerText());
    if (!result.refusal.isEmpty())
        lines.append(result.refusal);
    // The order of this table fixes the order of the failure lines.
    const struct {
        ValueOutcome outcome;
        FailureWords words;
    } kinds[] = {
        {ValueOutcome::ReadFailed, {"could not be read", "could not be read"}},
        {ValueOutcome::NotWritten, {"was not written", "were not written"}},
        {ValueOutcome::MayBeIncomplete, {"may be incomplete on the tag", "may be incomplete on the tag"}},
        {ValueOutcome::Skipped,
         {"was not written because its read had failed", "were not written because their read had failed"}},
    };
    for (const auto& kind : kinds)
        if (const QStringList names = result.names(kind.outcome); !names.isEmpty())
            lines.append(countedLine(names, kind.words));
    if (!result.stopReason.isEmpty())
        lines.append(QStringLiteral("The write stopped: %1.").arg(result.stopReason));
    if (!result.spilled.isEmpty())
        lines.append(QStringLiteral("Tag %1 may hold what was meant for the other: %2")
                         .arg(result.spillUid, result.spilled.join(QStringLiteral(", "))));
    if (!result.differing.isEmpty())
        lines.append(countedLine(result.differing, {"differs on the tag after the write", "differ on the tag after the write"}));
    // Without a reason, the read-back itself failed; with one, the reason follows in parentheses,
    // as in "was not verified (another tag … is in the field)".
    if (!result.notVerified.isEmpty() && result.notVerifiedReason.isEmpty())
        lines.append(countedLine(result.notVerified, {"was not verified: its read-back failed",
                                                      "were not verified: their read-back failed"}));
    else if (!result.notVerified.isEmpty())
        lines.append(QStringLiteral("%1 (%2)").arg(countedLine(result.notVerified, {"was not verified", "were not verified"}),
                                                   result.notVerifiedReason));
    if (!result.refusedYetHeld.isEmpty())
        lines.append(countedLine(result.refusedYetHeld, {"was refused, yet the tag holds the new value",
                                                         "were refused, yet the tag holds the new values"}));
    if (result.blocksNotReadBack > 0)
        lines.append(QStringLiteral("VERIFY INCOMPLETE: %1 %2 could not be read back")
                         .arg(result.blocksNotReadBack)
                         .arg(result.blocksNotReadBack == 1 ? QStringLiteral("block") : QStringLiteral("blocks")));
    if (!result.auditError.isEmpty())
        lines.append(QStringLiteral("The audit trail could not record the write: %1").arg(result.auditError));
    // Untouched is no failure, and it comes last.
    if (const QStringList untouched = result.names(ValueOutcome::Untouched); !untouched.isEmpty())
        lines.append(QStringLiteral("not written, never read or edited: %1").arg(untouched.join(QStringLiteral(", "))));
    return lines;
}

} // namespace korvane
