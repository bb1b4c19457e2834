/*
 * Runs the ports, identify and check commands and maps section names to numbers and back. Each
 * command first refuses arguments beyond what it takes, then prints plain lines or, when --json is
 * set, one compact JSON document, and returns an exit code. identify needs its steps in order: a
 * ReaderSession built from the global options, then connect, then identify, and only then are the
 * tag's type and UID read from it. check leaves all checking to checkDashboardFile and only
 * reports what comes back.
 */
#include "cli/cli_commands.h"

#include "reader/serial_ports.h"
#include "tagdata/dashboard.h"
#include "xml/dashboard_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::cli {

namespace {

// A section's name on the command line (--section main), by SectionNumber.
const char* const kSectionNames[kSectionCount] = {"main", "mass", "geometry", "parts"};

} // namespace

// A linear search of kSectionNames, so the number returned is the index that sectionName maps
// back: "parts" gives 3. The comparison is case-sensitive, so "Main" is refused as unknown.
int sectionOfName(const QString& name)
{
    for (int section = 0; section < kSectionCount; ++section)
        if (name == QLatin1String(kSectionNames[section]))
            return section;
    throw CliFailure{exitUsage, QStringLiteral("unknown section %1 (main, mass, geometry or parts)").arg(name)};
}

// Expects section from 0 to kSectionCount-1, since it indexes kSectionNames directly.
QString sectionName(int section)
{
    return QLatin1String(kSectionNames[section]);
}

int runPorts(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    const GlobalOptions& global = line.global();
    // With --port given, that one path is handed on, so the port can be listed even when the
    // system does not list it, as the ports help promises; without it the list is empty.
    const QList<SerialPortDescription> ports =
        describeSerialPorts(global.port.isEmpty() ? QStringList() : QStringList{global.port});
    if (!line.isSet(QStringLiteral("json"))) {
        for (const SerialPortDescription& port : ports)
            printOut(port.summary());
        return exitOk;
    }
    // A missing USB ID becomes JSON null rather than a number, so a port without USB data is told
    // apart from one whose ID is 0.
    const auto number = [](const std::optional<quint16>& id) { return id ? QJsonValue(int(*id)) : QJsonValue(); };
    QJsonArray list;
    for (const SerialPortDescription& port : ports)
        list.append(QJsonObject{{QStringLiteral("path"), escapeControlChars(port.path)},
                                {QStringLiteral("description"), escapeControlChars(port.description)},
                                {QStringLiteral("manufacturer"), escapeControlChars(port.manufacturer)},
                                {QStringLiteral("serialNumber"), escapeControlChars(port.serialNumber)},
                                {QStringLiteral("vendorId"), number(port.vendorId)},
                                {QStringLiteral("productId"), number(port.productId)}});
    // Compact output keeps the whole array on one line of standard output.
    printOut(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return exitOk;
}

int runIdentify(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    const double waitSeconds = waitSecondsOf(line);
    ReaderSession session(line.global());
    session.connect();
    session.identify(waitSeconds);
    if (line.isSet(QStringLiteral("json"))) {
        printOut(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("type"), escapeControlChars(session.tag().tagTypeStr)},
                                      {QStringLiteral("uid"), escapeControlChars(session.tag().tagUIdStr)}})
                .toJson(QJsonDocument::Compact)));
    } else {
        printOut(QStringLiteral("TYPE ") + session.tag().tagTypeStr);
        printOut(QStringLiteral("UID ") + session.tag().tagUIdStr);
    }
    // The exit code passes through the session, with exitOk given as the code for success.
    return session.exitCode(exitOk);
}

int runCheck(const CommandLine& line)
{
    // Exactly one FILE.xml: none is refused here, a second one by refuseArgumentsBeyond(1), which
    // names it.
    if (line.arguments().isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("check needs a FILE.xml")};
    line.refuseArgumentsBeyond(1);
    const QString path = line.arguments().first();
    QStringList rounded;
    // The flag for --round is passed on; each value rounded comes back in rounded and is printed
    // as a note, while each problem goes to standard output, one per line.
    const QStringList problems = checkDashboardFile(path, {}, line.isSet(QStringLiteral("round")), &rounded);
    for (const QString& note : rounded)
        printDiagnostic("note", note);
    for (const QString& problem : problems)
        printOut(problem);
    // Exit 0 only when no problem was found; any problem gives exitInvalidInput.
    return problems.isEmpty() ? exitOk : exitInvalidInput;
}

} // namespace korvane::cli
