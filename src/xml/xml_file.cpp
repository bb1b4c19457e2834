#include "xml/xml_file.h"

#include "xml/xml_characters.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

// Comments and processing instructions are nodes. Blank text is read everywhere, so that a
// value keeps the blanks beside a comment in it; blanks between elements are dropped after
// parsing (dropBlanksBesideElements). Text outside the root element is kept, so that it can
// be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
    | pugi::parse_pi | pugi::parse_ws_pcdata | pugi::parse_fragment;

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

class ByteWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
    QByteArray bytes;
};

// Walks the tree without recursion, so a hostile nesting cannot exhaust the stack.
bool nestedDeeperThan(const pugi::xml_node& top, int limit)
{
    int depth = 0;
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            if (++depth > limit)
                return true;
            continue;
        }
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == top)
            break;
        node = node.next_sibling();
    }
    return false;
}

bool isBlank(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    }
    return true;
}

bool holdsElement(const pugi::xml_node& parent)
{
    for (const pugi::xml_node& node : parent.children()) {
        if (node.type() == pugi::node_element)
            return true;
    }
    return false;
}

bool holdsLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

// Blank text between elements is no node. In a value element, blanks beside a comment or a
// processing instruction are part of the value, unless they hold a line break: that is the
// indentation an export lays around them, and no value holds a line break. Called on a tree
// whose depth was checked.
void dropBlanksBesideElements(pugi::xml_node parent)
{
    const bool betweenElements = parent.type() == pugi::node_document || holdsElement(parent);
    const bool alone = parent.first_child() == parent.last_child();
    for (pugi::xml_node node = parent.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        const bool blank = node.type() == pugi::node_pcdata && isBlank(node.value());
        if (blank && (betweenElements || (!alone && holdsLineBreak(node.value()))))
            parent.remove_child(node);
        else if (node.type() == pugi::node_element)
            dropBlanksBesideElements(node);
        node = next;
    }
}

QString readCappedFile(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (info.size() > kMaxXmlFileBytes)
        return QStringLiteral("%1 is larger than %2 bytes").arg(path, QString::number(kMaxXmlFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Sized by the file, not by the cap: no 4 MiB buffer for every small file.
    bytes = file.read(std::min<qint64>(info.size(), kMaxXmlFileBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (bytes.size() > kMaxXmlFileBytes)
        return QStringLiteral("%1 is larger than %2 bytes").arg(path, QString::number(kMaxXmlFileBytes));
    return {};
}

// Well-formed XML has one root element and no text beside it; the parser is more lenient.
QString rootFault(const pugi::xml_document& doc)
{
    int elements = 0;
    bool text = false;
    for (const pugi::xml_node& node : doc.children()) {
        elements += node.type() == pugi::node_element ? 1 : 0;
        text = text || node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
    }
    if (elements == 0)
        return QStringLiteral("the file holds no root element");
    if (elements > 1)
        return QStringLiteral("the file holds more than one root element");
    if (text)
        return QStringLiteral("the file holds text outside its root element");
    return {};
}

// A file in UTF-16 or UTF-32, told by its byte order mark or by how "<?" begins it, is named
// as such rather than taken for bytes that are not UTF-8.
QString wideEncodingFault(const QByteArray& bytes)
{
    struct Form {
        QByteArray start;
        const char* name;
    };
    const Form forms[] = {
        {QByteArray("\x00\x00\xFE\xFF", 4), "UTF-32 (big-endian, byte order mark 00 00 FE FF)"},
        {QByteArray("\xFF\xFE\x00\x00", 4), "UTF-32 (little-endian, byte order mark FF FE 00 00)"},
        {QByteArray("\xFE\xFF", 2), "UTF-16 (big-endian, byte order mark FE FF)"},
        {QByteArray("\xFF\xFE", 2), "UTF-16 (little-endian, byte order mark FF FE)"},
        {QByteArray("\x00<\x00?", 4), "UTF-16 (big-endian, without byte order mark)"},
        {QByteArray("<\x00?\x00", 4), "UTF-16 (little-endian, without byte order mark)"},
    };
    for (const Form& form : forms) {
        if (bytes.startsWith(form.start))
            return QStringLiteral("the file is encoded in %1; only UTF-8 and ISO-8859-1 are read")
                .arg(QLatin1String(form.name));
    }
    return {};
}

// The encoding named by an XML declaration that opens the bytes; empty when none is named.
QString declaredEncodingOf(const QByteArray& text)
{
    if (!text.startsWith("<?xml"))
        return {};
    const qsizetype end = text.indexOf("?>");
    static const QRegularExpression pattern(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text.left(end < 0 ? 0 : end)));
    return match.hasMatch() ? match.captured(2) : QString();
}

// The names ISO-8859-1 is registered under.
bool isLatin1Name(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("ISO-8859-1"), QStringLiteral("ISO_8859-1"), QStringLiteral("ISO_8859-1:1987"),
        QStringLiteral("ISO8859-1"),  QStringLiteral("ISO-IR-100"), QStringLiteral("latin1"),
        QStringLiteral("l1"),         QStringLiteral("IBM819"),     QStringLiteral("CP819"),
        QStringLiteral("csISOLatin1")};
    return names.contains(name, Qt::CaseInsensitive);
}

// The XML declaration may only open the file; a dashboard file is UTF-8 (declared so or not
// declared at all) or declares ISO-8859-1, which was read as such (latin1).
QString declarationFault(const pugi::xml_document& doc, const QByteArray& text, DeclaredEncoding encoding,
                         bool latin1)
{
    for (const pugi::xml_node& node : doc.children()) {
        if (node.type() != pugi::node_declaration)
            continue;
        if (node != doc.first_child() || !text.startsWith("<?xml"))
            return QStringLiteral("the XML declaration is not at the start of the file");
        const pugi::xml_attribute declared = node.attribute("encoding");
        if (encoding == DeclaredEncoding::Any || !declared || latin1)
            continue;
        const QString name = QString::fromUtf8(declared.value());
        if (isLatin1Name(name))
            return QStringLiteral("the file starts with the UTF-8 byte order mark but declares the encoding \"%1\"")
                .arg(name);
        if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("the file declares the encoding \"%1\"; only UTF-8 and ISO-8859-1 are read")
                .arg(name);
    }
    return {};
}

// Character references decoded by the parser are checked in a second, undecoded reading.
QString referenceFaultOf(const QByteArray& text)
{
    pugi::xml_document undecoded;
    undecoded.load_buffer(text.constData(), size_t(text.size()), kParseOptions & ~pugi::parse_escapes,
                          pugi::encoding_utf8);
    return characterReferenceFault(undecoded);
}

} // namespace

QString loadXmlFile(const QString& path, pugi::xml_document& doc, DeclaredEncoding encoding, QByteArray* parsedText)
{
    QByteArray bytes;
    const QString error = readCappedFile(path, bytes);
    if (!error.isEmpty())
        return error;
    if (const QString wide = wideEncodingFault(bytes); !wide.isEmpty())
        return wide;
    const bool bom = bytes.startsWith(kUtf8Bom);
    QByteArray text = bom ? bytes.mid(qsizetype(sizeof kUtf8Bom - 1)) : bytes;
    // A file that declares ISO-8859-1 is turned into UTF-8, each byte its own character.
    const bool latin1 = !bom && isLatin1Name(declaredEncodingOf(text));
    if (latin1)
        text = QString::fromLatin1(text).toUtf8();
    // The parser takes invalid bytes and forbidden characters as they come.
    if (const QString fault = utf8TextFault(text); !fault.isEmpty())
        return fault;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.constData(), size_t(text.size()), kParseOptions, pugi::encoding_utf8);
    if (!result)
        return QStringLiteral("not well-formed XML (%1 at %2)")
            .arg(QString::fromUtf8(result.description()), textPosition(text, qsizetype(result.offset)));
    if (nestedDeeperThan(doc, kMaxXmlDepth))
        return QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
    dropBlanksBesideElements(doc);
    if (parsedText)
        *parsedText = text;
    QString fault = rootFault(doc);
    if (fault.isEmpty())
        fault = declarationFault(doc, text, encoding, latin1);
    if (fault.isEmpty())
        fault = referenceFaultOf(text);
    return fault;
}

void declareUtf8(pugi::xml_document& doc)
{
    const pugi::xml_node first = doc.first_child();
    if (first.type() != pugi::node_declaration)
        return;
    if (pugi::xml_attribute encoding = first.attribute("encoding"))
        encoding.set_value("UTF-8");
}

QByteArray documentBytes(const pugi::xml_document& doc)
{
    ByteWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.bytes;
}

QString saveXmlFileAtomically(const pugi::xml_document& doc, const QString& path)
{
    return saveFileAtomically(documentBytes(doc), path);
}

QString saveFileAtomically(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when flushed at commit would still be
    // renamed over the old file, truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace korvane
