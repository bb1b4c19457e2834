/*
 * Runs the write command: it reads the options, checks every --set value or imports a dashboard
 * file and chooses its sections, then connects, identifies the tag and sends either the assigned
 * rows or the chosen sections. The --set checks run before the reader session is created, and the
 * import runs before connect, so bad input ends the run without a tag exchange. After the write,
 * the result is checked against the tag the values belong to and texts stored as other bytes are
 * named. The run then ends in one of three reports: a dry-run listing, a JSON object, or the done
 * line plus the shared result report.
 */
#include "cli/cli_commands.h"
#include "cli/dashboard_input.h"
#include "cli/expert_access.h"
#include "cli/result_report.h"
#include "cli/standard_input.h"

#include "commands/writing.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversions.h"
#include "tagdata/validation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>

namespace korvane::cli {

namespace {

// Filled once by parseWriteOptions and only read afterwards. sections is indexed by section
// number; all false means no --section was named.
struct WriteOptions {
    QStringList sets;
    QString inputPath;
    bool force = false;
    bool round = false;
    SectionSet sections{false, false, false, false};
    bool verify = false;
    bool resetCounters = false;
    bool anyTag = false;
    bool changed = false;
    bool dryRun = false;
    bool json = false;
    ExpertOptions expert;
};

// True when at least one --section was given; sectionsToWrite and the usage check both use it.
bool anySection(const WriteOptions& options)
{
    return std::find(options.sections.begin(), options.sections.end(), true) != options.sections.end();
}

WriteOptions parseWriteOptions(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    WriteOptions options;
    options.expert = ExpertOptions::of(line);
    options.sets = line.values(QStringLiteral("set"));
    options.inputPath = line.value(QStringLiteral("input"));
    options.force = line.isSet(QStringLiteral("force"));
    options.round = line.isSet(QStringLiteral("round"));
    // Each --section name is mapped to its section index; naming a section twice just sets the
    // same flag again.
    for (const QString& name : line.values(QStringLiteral("section")))
        options.sections.at(std::size_t(sectionOfName(name))) = true;
    options.verify = line.isSet(QStringLiteral("verify"));
    options.resetCounters = line.isSet(QStringLiteral("reset-counters"));
    options.anyTag = line.isSet(QStringLiteral("any-tag"));
    options.changed = line.isSet(QStringLiteral("changed"));
    options.dryRun = line.isSet(QStringLiteral("dry-run"));
    options.json = line.isSet(QStringLiteral("json"));
    // Exactly one source is allowed: with neither --set nor --input both sides are true, with both
    // given both are false, and either way the equality holds and the run is refused.
    if (options.sets.isEmpty() == options.inputPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("write needs either --set CODE=TEXT ... or --input FILE.xml")};
    // --force and --section only act on an imported file, so with --set they are refused rather
    // than ignored.
    if (options.inputPath.isEmpty() && (options.force || anySection(options)))
        throw CliFailure{exitUsage, QStringLiteral("--force and --section go with --input FILE.xml")};
    return options;
}

// The field named with the shared check's message; empty when the text passes. A number with
// more decimals than its parameter keeps passes only when it may be rounded.
QString invalidField(const QString& field, ParameterIndex index, const QString& text, bool round)
{
    // The shared text check runs first; the decimals check only runs when that passes and --round
    // is absent, so with --round a number such as 1.234 for a two-decimal parameter passes here.
    QString problem = parameterTextProblem(index, text);
    if (problem.isEmpty() && !round)
        problem = excessDecimalsProblem(index, text);
    return problem.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(field, problem);
}

// Where a --set puts its text: the dashboard row and the invalid fields, if any.
struct Assignment {
    // Section and 1-based row in that section's grid; left default when the name matched nothing.
    DashboardRow row;
    QString name; // as the write records it: the parameter code or "Dn"
    QStringList cells; // one text for a parameter; code, quantity, edition for an entry
    QStringList problems;
};

// What --set may not give a parameter that the shared check lets through: the window never
// edits DC, and a write only ever resets a counter. Empty when the text may be written.
QString editRefusal(ParameterIndex index, const QString& text, bool round)
{
    // DC is refused before any other check, so no text for it can pass, not even a valid one.
    const QString code = QLatin1String(parameterDef(index).code);
    if (index == piDC)
        return QStringLiteral("%1: DC is read-only and cannot be set (a dashboard file's DC is written with --input)")
            .arg(code);
    // A counter accepts only the exact text "0"; "00" or " 0" are refused here.
    if (parameterDef(index).kind == pkCounter && text != QLatin1String("0"))
        return QStringLiteral("%1: Parameter of type COUNTER can only be set to ZERO "
                              "(%1 is a counter: it can only be reset, with --set %1=0 --reset-counters)")
            .arg(code);
    return invalidField(code, index, text, round);
}

Assignment parameterAssignment(const QString& code, const QString& text, bool round)
{
    // Sections are searched in order and the first row whose code matches wins. The row is
    // position + 1 because grid rows start at 1, as lossyTexts shows by indexing members with row
    // - 1.
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int position = 0; position < members.size(); ++position) {
            if (QLatin1String(parameterDef(members[position]).code) != code)
                continue;
            const QString problem = editRefusal(members[position], text, round);
            return {{section, position + 1}, code, {text}, problem.isEmpty() ? QStringList() : QStringList{problem}};
        }
    }
    // An unknown code leaves the name empty, so checkedAssignments reports it without counting it
    // for repeats.
    return {{}, {}, {}, {QStringLiteral("%1: no such parameter").arg(code)}};
}

// "Dn=CODE,QUANTITY,EDITION"; three empty values delete the entry, as an unused entry of a file.
Assignment entryAssignment(const QString& name, const QString& text)
{
    bool ok = false;
    // The digits after D become the entry number: "D07" gives 7 and is recorded as "D7", so D07
    // and D7 given together are caught as a repeat. "D7x" fails toInt and is refused.
    const int entry = name.mid(1).toInt(&ok);
    // Exactly three comma-separated cells are required, so a code or edition that itself contains
    // a comma is refused.
    const QStringList cells = text.split(QLatin1Char(','));
    if (!ok || entry < 1 || entry > kPartListEntries || cells.size() != 3)
        return {{}, {}, {}, {QStringLiteral("%1: expected Dn=CODE,QUANTITY,EDITION with n from 1 to 40").arg(name)}};
    const QString entryName = QStringLiteral("D%1").arg(entry);
    Assignment assignment{{snPartList, entry}, entryName, cells, {}};
    // An unused entry skips the field checks, since its empty cells would fail them.
    if (isUnusedPartEntry({cells[0], cells[1], cells[2]}))
        return assignment;
    // Entry fields are always checked without rounding, whatever --round says.
    const QString fields[] = {invalidField(entryName + QLatin1String(" code"), piCODE, cells[0], false),
                              invalidField(entryName + QLatin1String(" quantity"), piQNT, cells[1], false),
                              invalidField(entryName + QLatin1String(" edition"), piEDT, cells[2], false)};
    for (const QString& field : fields)
        if (!field.isEmpty())
            assignment.problems.append(field);
    return assignment;
}

Assignment assignmentOf(const QString& set, bool round)
{
    // The first '=' splits name from text, so the text may itself contain '='. A position of -1
    // (no '=') or 0 (empty name) is refused.
    const qsizetype equals = set.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return {{}, {}, {}, {QStringLiteral("%1: expected CODE=TEXT").arg(set)}};
    const QString name = set.left(equals);
    const QString text = set.mid(equals + 1);
    // An entry needs D followed by a digit, so "DC" goes to the parameter path and gets DC's
    // read-only refusal.
    const bool isEntry = name.size() > 1 && name[0] == QLatin1Char('D') && name[1].isDigit();
    return isEntry ? entryAssignment(name, text) : parameterAssignment(name, text, round);
}

// Every --set checked first: one invalid field refuses the whole run. A value given twice
// is refused too: which of the two was meant is not for the tool to guess.
QVector<Assignment> checkedAssignments(const QStringList& sets, bool round)
{
    // Every --set is parsed before anything is thrown, so one run reports all invalid fields
    // together.
    QVector<Assignment> assignments;
    QStringList problems;
    QStringList seen;
    QStringList repeated;
    for (const QString& set : sets) {
        assignments.append(assignmentOf(set, round));
        const Assignment& assignment = assignments.back();
        problems += assignment.problems;
        if (assignment.name.isEmpty())
            continue;
        // A name given three times is listed once: it is added to repeated only on its second
        // appearance.
        if (seen.contains(assignment.name) && !repeated.contains(assignment.name))
            repeated.append(assignment.name);
        seen.append(assignment.name);
    }
    for (const QString& name : repeated)
        problems.append(QStringLiteral("%1: given more than once with --set").arg(name));
    if (!problems.isEmpty()) {
        // Thrown before the reader session is created, so an invalid --set never reaches the tag.
        // offersRounding picks the heading that mentions --round.
        throw CliFailure{exitInvalidInput,
                         offersRounding(problems) ? QStringLiteral("nothing written, invalid input (--round stores each number rounded):")
                                   : QStringLiteral("nothing written, invalid input:"),
                         problems};
    }
    return assignments;
}

QVector<DashboardRow> applyToDashboard(Dashboard& dashboard, const QVector<Assignment>& assignments)
{
    QVector<DashboardRow> rows;
    for (const Assignment& assignment : assignments) {
        // Cells go to columns 1 onward: one column for a parameter, three for an entry. Marking
        // the row Edited follows each text change.
        Grid& grid = dashboard.grid(assignment.row.section);
        for (int cell = 0; cell < assignment.cells.size(); ++cell)
            grid.setText(assignment.row.row, cell + 1, assignment.cells[cell]);
        grid.setOrigin(assignment.row.row, ValueOrigin::Edited);
        // Rows are returned in --set order, which is the order handed to writeRowsCommand.
        rows.append(assignment.row);
    }
    return rows;
}

// The named sections; without --section every section the file holds a value for. A section
// that is empty in the file (a user-mode export leaves three) would wipe the tag's values: it
// is written only when named.
SectionSet sectionsToWrite(const WriteOptions& options, const SectionSet& emptyInFile, const QString& fileName)
{
    // Named sections are returned as given, even ones empty in the file; that is how an empty part
    // list is written to clear the tag.
    if (anySection(options))
        return options.sections;
    SectionSet sections{};
    for (int section = 0; section < kSectionCount; ++section) {
        // A section is written exactly when the file holds a value for it; each skipped one gets a
        // warning with the --section hint.
        sections.at(std::size_t(section)) = !emptyInFile.at(std::size_t(section));
        if (!emptyInFile.at(std::size_t(section)))
            continue;
        printWarning(QStringLiteral("%1 is empty in %2: not written (name it with --section %3 %4)")
                         .arg(sectionCaption(section), fileName, sectionName(section),
                              section == snPartList ? QStringLiteral("to clear it on the tag")
                                                    : QStringLiteral("to write it anyway")));
    }
    // If every section is empty in the file there is nothing to write, and the run fails instead
    // of succeeding with no write.
    if (std::find(sections.begin(), sections.end(), true) == sections.end())
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 holds no value").arg(fileName)};
    return sections;
}

// One result for several Write Section commands; an interrupted one ends the run.
void addSectionResult(CommandResult& total, const CommandResult& section)
{
    // Values accumulate across sections. Outcome, verified and tagUid take the latest section's
    // value, counts add up, and a refusal or audit error keeps the last non-empty one.
    for (const ValueReport& value : section.values)
        total.record(value.name, value.outcome);
    total.outcome = section.outcome;
    total.verified = section.verified;
    total.differing += section.differing;
    total.notVerified += section.notVerified;
    total.storedAs += section.storedAs;
    total.erased += section.erased;
    total.tagUid = section.tagUid;
    total.preview += section.preview;
    total.otherTagRefused = total.otherTagRefused || section.otherTagRefused;
    if (!section.refusal.isEmpty())
        total.refusal = section.refusal;
    if (!section.auditError.isEmpty())
        total.auditError = section.auditError;
}

// Write ALL Sections when all four are written, else Write Section for each.
CommandResult writeImportedSections(ReaderSession& session, const SectionSet& sections)
{
    // No false flag means all four sections are chosen, so one Write ALL command replaces four
    // separate ones.
    if (std::find(sections.begin(), sections.end(), false) == sections.end())
        return writeAllSectionsCommand(session.context());
    CommandResult total;
    // The loop runs only while the total is still Completed, so after an interrupted section no
    // later section is sent.
    for (int section = 0; section < kSectionCount && total.outcome == CommandOutcome::Completed; ++section) {
        if (!sections.at(std::size_t(section)))
            continue;
        // writeSectionCommand receives only the context, so the section it writes is chosen by
        // setting activeSection on the dashboard first.
        session.dashboard().activeSection = section;
        addSectionResult(total, writeSectionCommand(session.context()));
    }
    return total;
}

// What the run was asked to write: the assigned values, or every value of the written
// sections (counters only when they may be reset).
QStringList requestedNames(const WriteOptions& options, const QVector<Assignment>& assignments,
                           const SectionSet& sections)
{
    // With --set, sections is all false and only the assigned names count; with --input,
    // assignments is empty and only section names count, since parsing allows just one of the two.
    QStringList names;
    for (const Assignment& assignment : assignments)
        names.append(assignment.name);
    for (int section = 0; section < kSectionCount; ++section)
        if (sections.at(std::size_t(section)))
            names += sectionValueNames(section, options.resetCounters);
    return names;
}

// The text values of the written sections with characters above U+00FF, each with what its
// bytes will hold: a text parameter's text, or an entry as CODE,QUANTITY,EDITION.
QVector<QPair<QString, QString>> lossyTexts(const Dashboard& dashboard, const SectionSet& sections)
{
    QVector<QPair<QString, QString>> lossy;
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        // The section flag is part of the loop condition, so sections not being written are
        // skipped entirely.
        for (int row = 1; row <= members.size() && sections.at(std::size_t(section)); ++row) {
            const QString stored = lossyTextStoredAs(dashboard.grid(section).text(row, 1));
            // lossyTextStoredAs is empty when the text keeps its characters; only text-kind
            // parameters are reported.
            if (parameterDef(members[row - 1]).kind == pkText && !stored.isEmpty())
                lossy.append({QLatin1String(parameterDef(members[row - 1]).code), stored});
        }
    }
    const Grid& parts = dashboard.grid(snPartList);
    // Only the code cell is checked for lossy characters; quantity and edition are copied
    // unchanged to show the stored entry.
    for (int entry = 1; entry <= kPartListEntries && sections.at(snPartList); ++entry) {
        const QString stored = lossyTextStoredAs(parts.text(entry, 1));
        if (!stored.isEmpty())
            lossy.append({QStringLiteral("D%1").arg(entry),
                          QStringList{stored, parts.text(entry, 2), parts.text(entry, 3)}.join(QLatin1Char(','))});
    }
    return lossy;
}

// A text forced onto the tag is named with what its bytes hold, as a rounded number is.
void nameLossyTexts(CommandResult& result, const QVector<QPair<QString, QString>>& lossy)
{
    // Only values the tag accepted are named: a lossy text that failed or was unchanged gets no
    // storedAs entry.
    const QStringList written = result.names(ValueOutcome::Written);
    for (const auto& [name, stored] : lossy)
        if (written.contains(name))
            result.storedAs.append({name, stored});
}

// The write's own words for a full success; values stored otherwise than given are named too.
QString doneText(const CommandResult& result)
{
    // Verification replaces the plain done word; values in storedAs, whether rounded numbers or
    // lossy texts, are listed after it.
    const QString done = result.verified ? QStringLiteral("VERIFY OK") : kWriteDone;
    if (result.storedAs.isEmpty())
        return done;
    QStringList names;
    for (const auto& stored : result.storedAs)
        names.append(stored.first);
    return QStringLiteral("%1; stored otherwise than given: %2").arg(done, names.join(QStringLiteral(", ")));
}

bool isCounterName(const QString& name)
{
    return name == QLatin1String(parameterDef(piCL).code) || name == QLatin1String(parameterDef(piNS).code);
}

// What a dry run found: one line per value ("N: old -> new"), then how many would change.
// A counter is only reset with --reset-counters.
int reportDryRun(const CommandResult& result, const WriteOptions& options)
{
    int changing = 0;
    QJsonArray values;
    for (const PreviewedValue& value : result.preview) {
        // An unchanged counter without --reset-counters is held: it is shown but never counted as
        // changing. For example, three previews where only NS differs, without the flag, report "0
        // of 3".
        const bool held = isCounterName(value.name) && !options.resetCounters;
        changing += value.changed && !held ? 1 : 0;
        if (options.json) {
            // Old and new texts are escaped for JSON here; the text lines rely on printOut to
            // escape them.
            values.append(QJsonObject{{QStringLiteral("name"), value.name},
                                      {QStringLiteral("old"), escapeControlChars(value.oldText)},
                                      {QStringLiteral("new"), escapeControlChars(value.newText)},
                                      {QStringLiteral("changed"), value.changed && !held}});
            continue;
        }
        QString line = QStringLiteral("%1: %2 -> %3").arg(value.name, value.oldText, value.newText);
        if (held)
            line += QStringLiteral(" (not written without --reset-counters)");
        else if (!value.changed)
            line += QStringLiteral(" (unchanged)");
        printOut(line);
    }
    const QStringList unread = result.names(ValueOutcome::NotWritten);
    if (!result.refusal.isEmpty())
        printError(result.refusal);
    if (!unread.isEmpty())
        printError(QStringLiteral("%1 could not be read: %2")
                       .arg(unread.size() == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(unread.size()),
                            unread.join(QStringLiteral(", "))));
    // Any value left unread or any refusal makes the dry run a reader error even if the command
    // finished.
    const bool complete = result.outcome == CommandOutcome::Completed && unread.isEmpty() && result.refusal.isEmpty();
    if (options.json)
        printOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("uid"), result.tagUid},
                                                             {QStringLiteral("dryRun"), true},
                                                             {QStringLiteral("values"), values},
                                                             {QStringLiteral("failed"), QJsonArray::fromStringList(unread)}})
                                       .toJson(QJsonDocument::Compact)));
    else
        printOut(QStringLiteral("DRY RUN: %1 of %2 values would change; nothing was written")
                     .arg(changing)
                     .arg(result.preview.size()));
    // A single unread value is noted so a JSON error can name it as its parameter.
    if (unread.size() == 1)
        noteFailedParameter(unread.constFirst());
    return complete ? exitOk : exitReaderError;
}

// write --json: what the write did, one object on standard output; each value it meant to send
// is in exactly one of written, failed, mayBeIncomplete, differs and notVerified.
void printJsonResult(const CommandResult& result, int exitCode)
{
    // Each verdict list comes from namesWithVerdict, so each value appears in just one of the five
    // lists.
    const auto verdict = [&](WriteVerdict kind) { return QJsonArray::fromStringList(namesWithVerdict(result, kind)); };
    QJsonObject storedAs;
    // Keyed by value name; a name stored twice keeps its last text.
    for (const auto& [name, stored] : result.storedAs)
        storedAs.insert(name, escapeControlChars(stored));
    QJsonObject object{{QStringLiteral("uid"), result.tagUid},
                       {QStringLiteral("written"), verdict(WriteVerdict::Written)},
                       {QStringLiteral("unchanged"), QJsonArray::fromStringList(result.names(ValueOutcome::Unchanged))},
                       {QStringLiteral("failed"), verdict(WriteVerdict::Failed)},
                       {QStringLiteral("mayBeIncomplete"), verdict(WriteVerdict::MayBeIncomplete)},
                       {QStringLiteral("differs"), verdict(WriteVerdict::Differs)},
                       {QStringLiteral("notVerified"), verdict(WriteVerdict::NotVerified)},
                       {QStringLiteral("storedAs"), storedAs},
                       {QStringLiteral("verified"), result.verified},
                       {QStringLiteral("ok"), exitCode == exitOk}};
    if (!result.stopReason.isEmpty())
        object.insert(QStringLiteral("stopped"), result.stopReason);
    // Values that may have gone to another tag are reported with that tag's UID only when there
    // are any.
    if (!result.spilled.isEmpty())
        object.insert(QStringLiteral("mayBeOnOtherTag"),
                      QJsonObject{{QStringLiteral("uid"), result.spillUid},
                                  {QStringLiteral("values"), QJsonArray::fromStringList(result.spilled)}});
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace

int runWrite(const CommandLine& line)
{
    const GlobalOptions& global = line.global();
    const WriteOptions options = parseWriteOptions(line);
    // --input may be read from standard input; the password-on-stdin flag is passed so the two
    // uses can be checked against each other.
    const StandardInputFile input(QStringLiteral("--input"), options.inputPath, options.expert.passwordStdin);
    refuseTraceOnto(global.tracePath, options.inputPath, QStringLiteral("--input"));
    // Checked before the session exists, so a refused --set costs no reader setup.
    const QVector<Assignment> assignments = checkedAssignments(options.sets, options.round);
    ReaderSession session(global);
    unlockExpertMode(options.expert);
    SectionSet sections{};
    if (!options.inputPath.isEmpty())
        sections = sectionsToWrite(options,
                                   importDashboardInput(session, input.path(),
                                                        options.force ? InvalidFile::Import : InvalidFile::RefuseOfferForce,
                                                        options.sections, input.name(), options.round),
                                   input.name());
    // Taken from the dashboard after the import and before the write, while the grids still hold
    // the texts as given.
    const QVector<QPair<QString, QString>> lossy = lossyTexts(session.dashboard(), sections);
    session.connect();
    session.identify();
    // These flags are set after identify and before the write so that the write command sees them.
    session.op().setCounterResetAllowed(options.resetCounters);
    session.op().setOtherTagAllowed(options.anyTag);
    session.context().verifyAfterWrite = options.verify;
    session.context().onlyChanged = options.changed;
    session.context().dryRun = options.dryRun;
    // The UID the dashboard values belong to, taken before the write, so refuseOtherTag can
    // compare it with the tag that was written.
    const QString valuesUid = session.dashboard().tagKnowledge.uid;
    CommandResult result = options.inputPath.isEmpty()
        ? writeRowsCommand(session.context(), applyToDashboard(session.dashboard(), assignments))
        : writeImportedSections(session, sections);
    refuseOtherTag(result, valuesUid);
    nameLossyTexts(result, lossy);
    // A dry run stops here, before recordUnreached, so its report shows only what the preview
    // found.
    if (options.dryRun)
        return session.exitCode(reportDryRun(result, options));
    // Every requested value the result does not mention is recorded as NotWritten, so nothing
    // asked for is missing from the report.
    recordUnreached(result, requestedNames(options, assignments, sections), ValueOutcome::NotWritten);
    // With --json this count is left out, since standard output must hold only the JSON object.
    if (options.changed && !options.json)
        printOut(QStringLiteral("%1 unchanged values not written").arg(result.names(ValueOutcome::Unchanged).size()));
    const int exitCode = session.exitCode(reportResult(result));
    if (options.json)
        printJsonResult(result, exitCode);
    else if (exitCode == exitOk)
        printOut(doneText(result));
    return exitCode;
}

} // namespace korvane::cli
