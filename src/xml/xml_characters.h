#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace korvane {

// True for the characters an XML 1.0 document may hold: tab, LF, CR, U+0020..U+D7FF,
// U+E000..U+FFFD and U+10000..U+10FFFF.
bool isXmlChar(char32_t c);

// Why the bytes are not UTF-8 text of characters XML allows, naming the line and column;
// empty when they are.
QString utf8TextFault(const QByteArray& bytes);

// "line 3, column 14" of the byte at offset in UTF-8 text: lines counted from 1 at every line
// feed, columns in characters from 1.
QString textPosition(const QByteArray& utf8, qsizetype offset);

// Why a character reference in a text or an attribute of a document parsed without
// decoding references names a character XML does not allow; empty when none does.
// The parser decodes "&#N;" and "&#xH;" without looking at the character, so "&#0;" would
// silently end a value.
QString characterReferenceFault(pugi::xml_document& undecoded);

// Why a text cannot go into an XML file unchanged (a character XML does not allow);
// empty when it can.
QString unwritableTextFault(const QString& text);

} // namespace korvane
