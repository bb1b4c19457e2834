#pragma once

#include "reader/operator.h"
#include "tagdata/dashboard.h"

#include <QString>
#include <QStringList>

namespace korvane {

// XML IMPORT of a chosen file into the dashboard: viewer text, confirmation, every value
// checked, progress, texts in panel 3, boxes. A file that fails changes no cell.
// Returns true when the values were imported.
bool importDashboardFile(const QString& path, Dashboard& dashboard, Operator& op);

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
