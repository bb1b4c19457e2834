#pragma once

#include "commands/operator.h"
#include "tagdata/dashboard.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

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
// checked, progress, texts in panel 3, boxes. A file that fails changes no cell. Numbers with
// either decimal separator land in the cells with the operator's. The values of a section
// that is empty in the file are checked only when checkedWhenEmpty names it (the window
// checks them all; a write of the file leaves such a section alone unless named).
ImportResult importDashboardFile(const QString& path, Dashboard& dashboard, Operator& op,
                                 const std::array<bool, kSectionCount>& checkedWhenEmpty = {true, true, true, true});

// The decimal separator of the numbers an export writes: the operator's, as the cells show
// them (files of earlier versions were written so), or a point, for any machine to read.
enum class FileDecimalSeparator { Locale, Point };

// The same import of a file already checked whole (checkDashboardFile), showing and asking
// nothing: a station's template. Fails only on a file that changed since its check.
ImportResult importCheckedDashboardFile(const QString& path, Dashboard& dashboard);

// XML EXPORT of the dashboard to a chosen file, from the template beside the executables.
// Saved atomically. Returns true when the file was saved.
bool exportDashboardFile(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                         const QString& tagUid, Operator& op,
                         FileDecimalSeparator separator = FileDecimalSeparator::Locale);

// The same export as the text of a file, for a stream: the same checks and failure box; the
// outcome panel keeps its text on success. Nothing when it failed.
std::optional<QByteArray> exportDashboardText(const QString& templatePath, const Dashboard& dashboard,
                                              const QString& tagUid, Operator& op,
                                              FileDecimalSeparator separator = FileDecimalSeparator::Locale);

// Why an export may not be saved at path: only a regular file is ever replaced, never an
// existing folder, device or FIFO. Empty when it may.
QString exportTargetFault(const QString& path);

// Path of "XMLTemplate.xml": beside the running executable (the build tree, a Windows install)
// when it is there, else in the installed data folder, ../share/korvane-rfid from the
// executable's folder (/usr/share/korvane-rfid for /usr/bin). When neither holds it, the path
// beside the executable, so that the failure names the place the template belongs.
QString defaultTemplatePath();

// Every invalid or missing field of a dashboard file, in file order ("Jx: Value out of ...").
// A section whose value elements are all there and empty (a user-mode export leaves three so)
// is left alone, as a write of the file leaves it, unless named in checkedWhenEmpty; a section
// none of whose elements is there is one line naming what it holds instead. A number with more
// decimals than its parameter keeps is refused at its line and column, unless roundNumbers:
// then rounded, when given, receives "line 9, column 5: DiX stored as 1.2". An unreadable file
// gives one line that says so.
QStringList checkDashboardFile(const QString& path, const std::array<bool, kSectionCount>& checkedWhenEmpty = {},
                               bool roundNumbers = false, QStringList* rounded = nullptr);
// The lines of checkDashboardFile for the sections none of whose elements is there: a file
// forced through its invalid fields is still refused for them. Empty for an unreadable file.
QStringList sectionsWithoutElementsIn(const QString& path);

} // namespace korvane
