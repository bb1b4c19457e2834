#include "cli/dashboard_input.h"

#include "xml/dashboard_xml.h"

namespace korvane::cli {

CliFailure invalidFileFailure(const QString& name, const QStringList& problems, InvalidFile invalid)
{
    return CliFailure{exitInvalidInput,
                      QStringLiteral("nothing written, invalid file %1%2:")
                          .arg(name, invalid == InvalidFile::RefuseOfferForce ? QStringLiteral(" (--force writes it anyway)")
                                                                             : QString()),
                      problems};
}

SectionSet importDashboardInput(ReaderSession& session, const QString& path, InvalidFile invalid,
                                 const SectionSet& named, const QString& name)
{
    const QString shown = name.isEmpty() ? path : name;
    const QStringList problems = checkDashboardFile(path, named);
    if (!problems.isEmpty() && invalid != InvalidFile::Import)
        throw invalidFileFailure(shown, problems, invalid);
    session.op().setImportConfirmed(true);
    const ImportResult imported = importDashboardFile(path, session.dashboard(), session.op(), named);
    if (!imported)
        throw CliFailure{exitInvalidInput, QStringLiteral("nothing written: %1 could not be imported").arg(shown), problems};
    return imported.emptySections;
}

} // namespace korvane::cli
