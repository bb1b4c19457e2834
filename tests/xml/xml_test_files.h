#pragma once

#include "tagdata/dashboard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvane::test {

// The shipped export template, as the build copies it beside the executables.
QString shippedTemplatePath();

// Every value cell of the four grids holds an acceptable, distinct text.
Dashboard fullDashboard();

// The dashboard with its numbers as the operator's locale shows them (decimal comma or point).
Dashboard localized(Dashboard dashboard);

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// A full dashboard exported with the shipped template into path; returns the file's bytes.
QByteArray exportFullDashboard(const QString& path);

// The bytes with the first element of that name, from start tag to end tag, replaced.
QByteArray replaceElement(QByteArray bytes, const QByteArray& name, const QByteArray& replacement = {});

// Every value cell of a dashboard, section by section, row by row, for comparisons.
QStringList valueCells(const Dashboard& dashboard);

} // namespace korvane::test
