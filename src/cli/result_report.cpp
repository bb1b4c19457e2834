/*
 * Reports a CommandResult to the user: notes, warnings and errors on stderr, and an exit code of 0
 * or 1. Callers such as runRead pass that code on to ReaderSession::exitCode, which refines it.
 * The file also lists a section's value names and refuses a write that the result marked as going
 * to another tag.
 */
#include "cli/result_report.h"

#include "cli/terminal_output.h"
#include "tagdata/catalogue.h"

namespace korvane::cli {

QStringList sectionValueNames(int section, bool withCounters)
{
    QStringList names;
    // The part list has no parameter codes: its entries are named D1, D2 and so on, up to
    // kPartListEntries.
    if (section == snPartList) {
        for (int entry = 1; entry <= kPartListEntries; ++entry)
            names.append(QStringLiteral("D%1").arg(entry));
        return names;
    }
    for (const ParameterIndex index : sectionMembers(section)) {
        const ParameterDef& def = parameterDef(index);
        // Counters are left out unless withCounters is set.
        if (withCounters || def.kind != pkCounter)
            names.append(QString::fromLatin1(def.code));
    }
    return names;
}

void refuseOtherTag(const CommandResult& result, const QString& valuesUid)
{
    if (!result.otherTagRefused)
        return;
    // Exit 3: the values given belong to another tag, which makes this a matter of input rather
    // than of the reader.
    throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: this is tag %1; the values were read from tag %2 "
                                                      "(--any-tag writes anyway)")
                                           .arg(result.tagUid, valuesUid)};
}

int reportResult(const CommandResult& result)
{
    // On stderr: standard output holds the result alone (one JSON object with --json).
    for (const auto& [name, stored] : result.storedAs)
        printDiagnostic("note", QStringLiteral("%1 stored as %2").arg(name, stored));
    if (!result.erased.isEmpty())
        printWarning(QStringLiteral("erased on the tag: %1").arg(result.erased.join(QStringLiteral(", "))));
    if (!result.zeroedEntryBytes.isEmpty())
        printWarning(QStringLiteral("bytes 22 and 23 replaced by zeros (the tag held more than code, quantity and "
                                    "edition): %1")
                         .arg(result.zeroedEntryBytes.join(QStringLiteral(", "))));
    const QStringList failed = result.failedNames();
    // Only a single failed value is noted as the failing parameter. With two or more, none is
    // singled out.
    if (failed.size() == 1)
        noteFailedParameter(failed.constFirst());
    for (const QString& line : failureSummary(result))
        printError(line);
    for (const QString& name : result.names(ValueOutcome::MayBeIncomplete))
        printError(QStringLiteral("%1 may be incomplete on the tag").arg(name));
    // Any failure is exit 1 here. The finer causes (5, 6, 7) are told apart by
    // ReaderSession::exitCode.
    return result.succeeded() ? exitOk : exitReaderError;
}

} // namespace korvane::cli
