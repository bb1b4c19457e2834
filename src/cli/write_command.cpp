#include "cli/cli_commands.h"
#include "cli/expert_access.h"
#include "cli/result_report.h"

#include "operations/writing.h"
#include "tagdata/catalogue.h"
#include "tagdata/validation.h"
#include "xml/dashboard_xml.h"

#include <algorithm>
#include <array>

namespace korvane::cli {

namespace {

struct WriteOptions {
    QStringList sets;
    QString inputPath;
    bool force = false;
    std::array<bool, kSectionCount> sections{false, false, false, false};
    bool verify = false;
    bool resetCounters = false;
    ExpertOptions expert;
};

bool anySection(const WriteOptions& options)
{
    return std::find(options.sections.begin(), options.sections.end(), true) != options.sections.end();
}

WriteOptions parseWriteOptions(ArgumentList& args)
{
    WriteOptions options;
    while (!args.atEnd()) {
        if (options.expert.take(args))
            continue;
        const QString word = args.take();
        if (word == QLatin1String("--set"))
            options.sets.append(args.takeValue(word));
        else if (word == QLatin1String("--input"))
            options.inputPath = args.takeValue(word);
        else if (word == QLatin1String("--force"))
            options.force = true;
        else if (word == QLatin1String("--section"))
            options.sections.at(std::size_t(sectionOfName(args.takeValue(word)))) = true;
        else if (word == QLatin1String("--verify"))
            options.verify = true;
        else if (word == QLatin1String("--reset-counters"))
            options.resetCounters = true;
        else
            throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(word)};
    }
    if (options.sets.isEmpty() == options.inputPath.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("write needs either --set CODE=TEXT ... or --input FILE.xml")};
    if (options.inputPath.isEmpty() && (options.force || anySection(options)))
        throw CliFailure{exitUsage, QStringLiteral("--force and --section go with --input FILE.xml")};
    return options;
}

// The check's own message, or a plain one where it has none (a date-version of the wrong shape).
QString invalidField(const QString& field, ParameterIndex index, const QString& text)
{
    QString message;
    const bool valid = validateParameterText(index, text, [&](const QString& status) {
        if (!status.isEmpty())
            message = status;
    });
    if (valid)
        return {};
    return QStringLiteral("%1: %2").arg(field, message.isEmpty() ? QStringLiteral("invalid value '%1'").arg(text) : message);
}

// Where a --set puts its text: the dashboard row and the invalid fields, if any.
struct Assignment {
    DashboardRow row;
    QString name; // as the write records it: the parameter code or "Dn"
    QStringList cells; // one text for a parameter; code, quantity, edition for an entry
    QStringList problems;
};

Assignment parameterAssignment(const QString& code, const QString& text)
{
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int position = 0; position < members.size(); ++position) {
            if (QLatin1String(parameterDef(members[position]).code) != code)
                continue;
            QString problem = invalidField(code, members[position], text);
            // The write only ever resets a counter: any other number would be reported written
            // but never reach the tag.
            if (problem.isEmpty() && parameterDef(members[position]).kind == pkCounter && text != QLatin1String("0"))
                problem = QStringLiteral("%1: Parameter of type COUNTER can only be set to ZERO").arg(code);
            return {{section, position + 1}, code, {text}, problem.isEmpty() ? QStringList() : QStringList{problem}};
        }
    }
    return {{}, {}, {}, {QStringLiteral("%1: no such parameter").arg(code)}};
}

// "Dn=CODE,QUANTITY,EDITION"; code and edition both empty delete the entry.
Assignment entryAssignment(const QString& name, const QString& text)
{
    bool ok = false;
    const int entry = name.mid(1).toInt(&ok);
    const QStringList cells = text.split(QLatin1Char(','));
    if (!ok || entry < 1 || entry > kPartListEntries || cells.size() != 3)
        return {{}, {}, {}, {QStringLiteral("%1: expected Dn=CODE,QUANTITY,EDITION with n from 1 to 40").arg(name)}};
    Assignment assignment{{snPartList, entry}, QStringLiteral("D%1").arg(entry), cells, {}};
    if (cells[0].isEmpty() && cells[2].isEmpty())
        return assignment;
    const QString fields[] = {invalidField(name + QLatin1String(" code"), piCODE, cells[0]),
                              cells[1].isEmpty() ? QString()
                                                 : invalidField(name + QLatin1String(" quantity"), piQNT, cells[1]),
                              invalidField(name + QLatin1String(" edition"), piEDT, cells[2])};
    for (const QString& field : fields)
        if (!field.isEmpty())
            assignment.problems.append(field);
    return assignment;
}

Assignment assignmentOf(const QString& set)
{
    const qsizetype equals = set.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return {{}, {}, {}, {QStringLiteral("%1: expected CODE=TEXT").arg(set)}};
    const QString name = set.left(equals);
    const QString text = set.mid(equals + 1);
    const bool isEntry = name.size() > 1 && name[0] == QLatin1Char('D') && name[1].isDigit();
    return isEntry ? entryAssignment(name, text) : parameterAssignment(name, text);
}

// Every --set checked first: one invalid field refuses the whole run.
QVector<Assignment> checkedAssignments(const QStringList& sets)
{
    QVector<Assignment> assignments;
    QStringList problems;
    for (const QString& set : sets) {
        assignments.append(assignmentOf(set));
        problems += assignments.back().problems;
    }
    if (!problems.isEmpty())
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written, invalid input:\n") + problems.join(QLatin1Char('\n'))};
    return assignments;
}

QVector<DashboardRow> applyToDashboard(Dashboard& dashboard, const QVector<Assignment>& assignments)
{
    QVector<DashboardRow> rows;
    for (const Assignment& assignment : assignments) {
        Grid& grid = dashboard.grid(assignment.row.section);
        for (int cell = 0; cell < assignment.cells.size(); ++cell)
            grid.setText(assignment.row.row, cell + 1, assignment.cells[cell]);
        grid.setOrigin(assignment.row.row, ValueOrigin::Edited);
        const bool known = std::any_of(rows.begin(), rows.end(), [&](const DashboardRow& row) {
            return row.section == assignment.row.section && row.row == assignment.row.row;
        });
        if (!known)
            rows.append(assignment.row);
    }
    return rows;
}

// The file checked whole first: refused with every invalid field unless forced.
void importInput(ReaderSession& session, const WriteOptions& options)
{
    const QStringList problems = checkDashboardFile(options.inputPath);
    if (!problems.isEmpty() && !options.force)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written, invalid file (--force writes it anyway):\n")
                                               + problems.join(QLatin1Char('\n'))};
    session.op().setImportConfirmed(true);
    if (!importDashboardFile(options.inputPath, session.dashboard(), session.op()))
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 could not be imported").arg(options.inputPath)};
}

// One result for several Write Section commands; an interrupted one ends the run.
void addSectionResult(CommandResult& total, const CommandResult& section)
{
    for (const ValueReport& value : section.values)
        total.record(value.name, value.outcome);
    total.outcome = section.outcome;
    total.verified = section.verified;
    total.differing += section.differing;
}

// Write ALL Sections, or Write Section for each named one.
CommandResult writeImportedSections(ReaderSession& session, const WriteOptions& options)
{
    if (!anySection(options))
        return writeAllSectionsCommand(session.context());
    CommandResult total;
    for (int section = 0; section < kSectionCount && total.outcome == CommandOutcome::Completed; ++section) {
        if (!options.sections.at(std::size_t(section)))
            continue;
        session.dashboard().activeSection = section;
        addSectionResult(total, writeSectionCommand(session.context()));
    }
    return total;
}

// What the run was asked to write: the assigned values, or every value of the written
// sections (counters only when they may be reset).
QStringList requestedNames(const WriteOptions& options, const QVector<Assignment>& assignments)
{
    QStringList names;
    for (const Assignment& assignment : assignments)
        if (!names.contains(assignment.name))
            names.append(assignment.name);
    if (options.inputPath.isEmpty())
        return names;
    for (int section = 0; section < kSectionCount; ++section)
        if (!anySection(options) || options.sections.at(std::size_t(section)))
            names += sectionValueNames(section, options.resetCounters);
    return names;
}

// The write's own words for a full success.
QString doneText(const CommandResult& result)
{
    return result.verified ? QStringLiteral("VERIFY OK") : kWriteDone;
}

} // namespace

int runWrite(const GlobalOptions& global, ArgumentList& args)
{
    const WriteOptions options = parseWriteOptions(args);
    const QVector<Assignment> assignments = checkedAssignments(options.sets);
    ReaderSession session(global);
    unlockExpertMode(options.expert);
    if (!options.inputPath.isEmpty())
        importInput(session, options);
    session.connect();
    session.identify();
    session.op().setCounterResetAllowed(options.resetCounters);
    session.context().verifyAfterWrite = options.verify;
    CommandResult result = options.inputPath.isEmpty()
        ? writeRowsCommand(session.context(), applyToDashboard(session.dashboard(), assignments))
        : writeImportedSections(session, options);
    recordUnreached(result, requestedNames(options, assignments), ValueOutcome::NotWritten);
    const int exitCode = reportResult(result);
    if (exitCode == exitOk)
        printOut(doneText(result));
    return exitCode;
}

} // namespace korvane::cli
