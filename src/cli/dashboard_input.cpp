/*
 * Loads a dashboard file into a command's session, refusing it first when it has invalid fields.
 * importDashboardInput checks the whole file before anything is imported. Any problem ends the run
 * through invalidFileFailure unless the caller passed Import; in that case each problem is printed
 * as a warning instead. invalidFileFailure builds the refusal and adds offers: --force when asked
 * for, and --round only when offersRounding finds a problem that namesExcessDecimals accepts.
 */
#include "cli/dashboard_input.h"

#include "cli/terminal_output.h"
#include "tagdata/validation.h"
#include "xml/dashboard_xml.h"

#include <algorithm>

namespace korvane::cli {

bool offersRounding(const QStringList& problems)
{
    return std::any_of(problems.cbegin(), problems.cend(), namesExcessDecimals);
}

CliFailure invalidFileFailure(const QString& name, const QStringList& problems, InvalidFile invalid)
{
    QStringList offers;
    if (invalid == InvalidFile::RefuseOfferForce)
        offers << QStringLiteral("--force writes it anyway");
    if (offersRounding(problems))
        offers << QStringLiteral("--round stores each number rounded");
    // Example: name "a.xml", RefuseOfferForce and one excess-decimal problem give "nothing
    // written, invalid file a.xml (--force writes it anyway; --round stores each number
    // rounded):". With no offers the parenthesis is left out entirely.
    return CliFailure{exitInvalidInput,
                      QStringLiteral("nothing written, invalid file %1%2:")
                          .arg(name, offers.isEmpty() ? QString()
                                                      : QStringLiteral(" (%1)").arg(offers.join(QStringLiteral("; ")))),
                      problems};
}

SectionSet importDashboardInput(ReaderSession& session, const QString& path, InvalidFile invalid,
                                 const SectionSet& named, const QString& name, bool roundNumbers)
{
    const QString shown = name.isEmpty() ? path : name;
    // A rounded number is named by the write, with what the tag then holds.
    const QStringList problems = checkDashboardFile(path, named, roundNumbers);
    if (!problems.isEmpty() && invalid != InvalidFile::Import)
        throw invalidFileFailure(shown, problems, invalid);
    // Forcing writes invalid values; a section whose elements have other names holds none.
    if (const QStringList renamed = sectionsWithoutElementsIn(path); !renamed.isEmpty())
        throw invalidFileFailure(shown, renamed, InvalidFile::Refuse);
    for (const QString& problem : problems)
        printWarning(QStringLiteral("written anyway (--force): %1").arg(problem));
    session.op().setImportConfirmed(true);
    const ImportResult imported = importDashboardFile(path, session.dashboard(), session.op(), named);
    // The failure carries the check's problems, which are non-empty only when the file was forced.
    if (!imported)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 could not be imported").arg(shown), problems};
    return imported.emptySections;
}

} // namespace korvane::cli
