#pragma once

#include <QString>
#include <pugixml.hpp>

namespace korvane {

// A dashboard file is a few kilobytes; anything far beyond is refused before parsing.
constexpr qint64 kMaxXmlFileBytes = 4 * 1024 * 1024;
// Dashboard files nest four levels deep; deeper documents are refused.
constexpr int kMaxXmlDepth = 256;

// Loads a regular file into doc, keeping declaration, comments and processing instructions.
// No DTD or external entity is ever resolved. Returns the reason of a failure, empty on success.
QString loadXmlFile(const QString& path, pugi::xml_document& doc);

// The document as UTF-8 text, indented by two spaces.
QByteArray documentBytes(const pugi::xml_document& doc);

// Writes the document beside path and renames it over path, so a failure keeps the old file.
// Returns the reason of a failure, empty on success.
QString saveXmlFileAtomically(const pugi::xml_document& doc, const QString& path);

} // namespace korvane
