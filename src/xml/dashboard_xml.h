#pragma once

#include "reader/operator.h"
#include "tagdata/dashboard.h"

#include <QString>
#include <QStringList>
#include <array>

namespace korvane {

// What an import did.
struct ImportResult {
    bool imported = false;
    // By SectionNumber: every value of the section in the file was empty or missing (as a
    // user-mode export leaves MASS, GEOMETRIC PROPERTIES and the part list). All false when
    // nothing was imported.
    std::array<bool, kSectionCount> emptySections{};

    explicit operator bool() const { return imported; }
};

// XML IMPORT of a chosen file into the dashboard: viewer text, confirmation, every value
// checked, progress, texts in panel 3, boxes. A file that fails changes no cell.
ImportResult importDashboardFile(const QString& path, Dashboard& dashboard, Operator& op);

// XML EXPORT of the dashboard to a chosen file, from the template beside the executables.
// Saved atomically. Returns true when the file was saved.
bool exportDashboardFile(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                         const QString& tagUid, Operator& op);

// Path of "XMLTemplate.xml" in the folder of the running executable.
QString defaultTemplatePath();

// Every invalid or missing field of a dashboard file, in file order ("Jx: Value out of ...").
// An unreadable file gives one line that says so.
QStringList checkDashboardFile(const QString& path);

} // namespace korvane
