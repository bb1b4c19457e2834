#pragma once

#include <QString>
#include <pugixml.hpp>

namespace korvane {

// A dashboard file is a few kilobytes; anything far beyond is refused before parsing.
constexpr qint64 kMaxXmlFileBytes = 4 * 1024 * 1024;
// Dashboard files nest four levels deep; deeper documents are refused.
constexpr int kMaxXmlDepth = 256;

// Which encoding the XML declaration may name. The bytes are read as ISO-8859-1 when the
// declaration names it, else as UTF-8.
enum class DeclaredEncoding {
    Utf8, // dashboard files: UTF-8, ISO-8859-1 or no encoding named
    Any,  // the export template: the export declares UTF-8 itself (declareUtf8)
};

// Loads a regular file into doc, keeping declaration, comments, processing instructions and
// values of only blanks. Refuses what XML 1.0 does not allow although the parser takes it:
// bytes that are not UTF-8 (in a file not declared ISO-8859-1), characters XML forbids (also
// as character references), text or a second element beside the root, a declaration that does
// not open the file, a declared encoding other than UTF-8 and ISO-8859-1 where encoding says
// so, and UTF-16 or UTF-32, named as such. Faults in the text name their line and column. No
// DTD or external entity is ever resolved. Blanks between elements are no nodes; blanks in a
// value are kept, also beside a comment. parsedText, when given, receives the UTF-8 text the
// nodes' offsets count in (for textPosition). Returns the reason of a failure, empty on success.
QString loadXmlFile(const QString& path, pugi::xml_document& doc, DeclaredEncoding encoding = DeclaredEncoding::Utf8,
                    QByteArray* parsedText = nullptr);

// Makes an encoding named by the document's declaration say UTF-8, the encoding it is saved in.
void declareUtf8(pugi::xml_document& doc);

// The document as UTF-8 text, indented by two spaces.
QByteArray documentBytes(const pugi::xml_document& doc);

// Writes bytes beside path and renames them over path, so a failure keeps the old file.
// Returns the reason of a failure, empty on success.
QString saveFileAtomically(const QByteArray& bytes, const QString& path);
// The same for the document's text.
QString saveXmlFileAtomically(const pugi::xml_document& doc, const QString& path);

} // namespace korvane
