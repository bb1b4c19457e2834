#include "xml/xml_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace korvane {

namespace {

// Whitespace-only text is no node; comments and processing instructions are.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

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

QString readCappedFile(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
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
bool hasSingleRoot(const pugi::xml_document& doc)
{
    int elements = 0;
    for (const pugi::xml_node& node : doc.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            return false;
    }
    return elements == 1;
}

} // namespace

QString loadXmlFile(const QString& path, pugi::xml_document& doc)
{
    QByteArray bytes;
    const QString error = readCappedFile(path, bytes);
    if (!error.isEmpty())
        return error;
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions);
    if (!result)
        return QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
    if (!hasSingleRoot(doc))
        return QStringLiteral("the document has more than one root element or text outside it");
    if (nestedDeeperThan(doc, kMaxXmlDepth))
        return QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
    return {};
}

QByteArray documentBytes(const pugi::xml_document& doc)
{
    ByteWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.bytes;
}

QString saveXmlFileAtomically(const pugi::xml_document& doc, const QString& path)
{
    const QByteArray bytes = documentBytes(doc);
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
