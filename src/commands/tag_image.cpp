/*
 * Holds a tag's raw bytes as sorted, disjoint ranges plus two optional counters, and converts such
 * an image to and from a versioned JSON document. Loading goes from loadTagImage to
 * tagImageFromJson, which parses the document, refuses a repeated key or another format or
 * version, and takes the uid and time. It then takes the ranges and counters, and finally checks
 * that the ranges hold whole values of the tool and nothing else. Saving writes unbuffered and
 * calls fsync before the rename of the commit; a new image is written under a temporary name and
 * then hard-linked to a free name built from its time.
 */
#include "commands/tag_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace korvane {

namespace {

// Every saved document carries this format and version, and loading refuses any document whose
// pair differs.
const char* const kFormat = "korvane-rfid-tag-image";
constexpr int kVersion = 1;
// An image of every value is about 4 kB; anything far larger is not one and is not read.
constexpr qint64 kLargestImage = 1 << 20;
// A uid longer than this is refused on load, as is an empty one.
constexpr int kLongestUid = 64;
// More names for one millisecond than this means something else is wrong.
constexpr int kNameAttempts = 1000;

// Only ASCII hex digits pass. An empty text also passes, so callers check for emptiness
// themselves.
bool isHexText(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isxdigit(c.unicode()) && c.unicode() < 128; });
}

std::optional<quint32> counterFromJson(const QJsonValue& value)
{
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 0xFFFFFFFFu || number != double(quint32(number)))
        return std::nullopt;
    return quint32(number);
}

// Uses the counter rule with the caller's maximum: a bank of 256 exceeds 0xFF and gives nothing. A
// missing key yields an undefined value, which is not a double and is refused.
std::optional<std::uint32_t> fieldOf(const QJsonObject& object, const char* key, double maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > maximum || number != double(std::uint32_t(number)))
        return std::nullopt;
    return std::uint32_t(number);
}

// Ends are exclusive: [0,4) contains [2,4) but not [3,5). Ranges in another area or bank are never
// contained.
bool contains(const ByteRange& outer, const ByteRange& inner)
{
    return outer.area == inner.area && outer.bank == inner.bank && inner.offset >= outer.offset
        && inner.end() <= outer.end();
}

// Ranges that only touch, such as [0,4) and [4,8), do not overlap.
bool overlaps(const ByteRange& a, const ByteRange& b)
{
    return a.area == b.area && a.bank == b.bank && a.offset < b.end() && b.offset < a.end();
}

// Every byte of the image belongs to a value it holds whole: restoring it never writes half
// a value, nor bytes the tool does not know.
QString layoutFault(const TagImage& image)
{
    // For each value, touched means a held range shares a byte with one of its chunks, and inside
    // counts the chunks lying wholly in one held range. A value with chunks [0,4) and [8,12),
    // against an image holding only [0,4), is touched with inside 1 of 2, so it is reported as
    // partial.
    const QVector<ByteRange> held = image.heldRanges();
    QVector<ByteRange> covered;
    for (const TagValue& value : allTagValues()) {
        int inside = 0;
        bool touched = false;
        for (const ByteRange& chunk : value.ranges) {
            touched = touched || std::any_of(held.begin(), held.end(), [&](const ByteRange& r) { return overlaps(r, chunk); });
            inside += std::any_of(held.begin(), held.end(), [&](const ByteRange& r) { return contains(r, chunk); });
        }
        if (touched && inside != value.ranges.size())
            return QStringLiteral("it holds only part of %1").arg(value.name);
        if (touched)
            covered += value.ranges;
    }
    // The held ranges are already merged by put, so they are equal only when the touched values'
    // bytes form exactly the same ranges. Any extra byte breaks the equality.
    if (mergedRanges(covered) != held)
        return QStringLiteral("it holds bytes that belong to no value of the tool");
    return {};
}

// The length comes from the hex, so "0A0B" gives length 2. A non-object value is refused here.
std::optional<TagImage::Range> rangeFromJson(const QJsonValue& value, QString* error)
{
    const QJsonObject object = value.toObject();
    const auto area = fieldOf(object, "area", 0xFFFFFF);
    const auto bank = fieldOf(object, "bank", 0xFF);
    const auto offset = fieldOf(object, "offset", 0xFFFF);
    const QString hex = object.value(QStringLiteral("hex")).toString();
    if (!value.isObject() || !area || !bank || !offset || hex.isEmpty() || hex.size() % 2 != 0 || !isHexText(hex)) {
        *error = QStringLiteral("a range needs area, bank, offset and an even number of hex digits");
        return std::nullopt;
    }
    // The hex has already been checked to be an even number of ASCII hex digits, so every pair
    // decodes to one byte.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return TagImage::Range{{*area, *bank, *offset, int(bytes.size())}, bytes};
}

// On failure, *error gets the system's text for errno.
bool syncFile(int handle, QString* error)
{
    if (::fsync(handle) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

// Ignores an empty range, and bytes whose count differs from the range's length. Merges where with
// the held ranges and rebuilds each merged place.
void TagImage::put(const ByteRange& where, const QByteArray& bytes)
{
    if (where.length <= 0 || bytes.size() != where.length)
        return;
    QVector<ByteRange> places = heldRanges();
    places.append(where);
    QVector<Range> joined;
    for (const ByteRange& place : mergedRanges(places)) {
        // Each place starts zero-filled. It then gets every old range it contains, and the new
        // bytes go in last, so they replace old bytes where the two overlap.
        QByteArray content(place.length, '\0');
        for (const Range& old : ranges)
            if (contains(place, old.where))
                content.replace(int(old.where.offset - place.offset), old.bytes.size(), old.bytes);
        if (contains(place, where))
            content.replace(int(where.offset - place.offset), bytes.size(), bytes);
        joined.append({place, content});
    }
    ranges = joined;
}

// Succeeds only when a single held range contains all of where. A request that spans a gap between
// ranges gets nothing.
std::optional<QByteArray> TagImage::bytesAt(const ByteRange& where) const
{
    for (const Range& range : ranges)
        if (contains(range.where, where))
            return range.bytes.mid(int(where.offset - range.where.offset), where.length);
    return std::nullopt;
}

// A counter comes from its own field as 8 uppercase hex digits, so 255 becomes "000000FF". Any
// other value joins its chunks' bytes in chunk order, and one missing chunk gives nothing.
std::optional<QString> TagImage::valueHex(const TagValue& value) const
{
    if (value.isCounter()) {
        const std::optional<quint32> counter = value.index == piCL ? counterCL : counterNS;
        if (!counter)
            return std::nullopt;
        return QString::number(*counter, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    }
    QByteArray bytes;
    for (const ByteRange& chunk : value.ranges) {
        const std::optional<QByteArray> part = bytesAt(chunk);
        if (!part)
            return std::nullopt;
        bytes += *part;
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QVector<ByteRange> TagImage::heldRanges() const
{
    QVector<ByteRange> places;
    for (const Range& range : ranges)
        places.append(range.where);
    return places;
}

// JSON numbers are written as doubles. Only the counters that are present are written, and the
// time is written in UTC, ISO form with milliseconds.
QByteArray tagImageToJson(const TagImage& image)
{
    QJsonArray ranges;
    for (const TagImage::Range& range : image.ranges)
        ranges.append(QJsonObject{{"area", double(range.where.area)},
                                  {"bank", double(range.where.bank)},
                                  {"offset", double(range.where.offset)},
                                  {"hex", QString::fromLatin1(range.bytes.toHex().toUpper())}});
    QJsonObject counters;
    if (image.counterCL)
        counters.insert(QStringLiteral("CL"), double(*image.counterCL));
    if (image.counterNS)
        counters.insert(QStringLiteral("NS"), double(*image.counterNS));
    const QJsonObject document{
        {"format", kFormat},
        {"version", kVersion},
        {"uid", image.uid},
        {"type", image.type},
        {"taken", image.taken.toUTC().toString(Qt::ISODateWithMs)},
        {"ranges", ranges},
        {"counters", counters},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

namespace {

// The decoded text of the JSON string that starts at json[at] (a quote); at moves past it.
QString takeJsonString(const QByteArray& json, qsizetype& at)
{
    // A backslash skips two bytes, so an escaped quote does not end the string. The raw text is
    // wrapped in brackets and parsed, so its escapes are decoded. Afterwards, at points one past
    // the closing quote.
    const qsizetype start = at++;
    while (at < json.size() && json[at] != '"')
        at += json[at] == '\\' ? 2 : 1;
    ++at;
    const QJsonArray decoded = QJsonDocument::fromJson("[" + json.mid(start, at - start) + "]").array();
    return decoded.isEmpty() ? QString() : decoded.first().toString();
}

// The first key that one object of a well-formed JSON document holds twice; a parser keeps
// only one of the two values, silently.
std::optional<QString> repeatedJsonKey(const QByteArray& json)
{
    // One entry per open object or array: the object's keys so far (an array: nothing).
    QVector<std::optional<QSet<QString>>> open;
    // A string counts as a key only right after '{' or ',' inside an object. Each object keeps its
    // own key set, so {"x":{"a":1},"a":2} has no repeat, while {"a":1,"a":2} returns "a".
    bool expectKey = false;
    for (qsizetype at = 0; at < json.size();) {
        const char c = json[at];
        if (c == '{') {
            open.append(QSet<QString>{});
            expectKey = true;
        } else if (c == '[') {
            open.append(std::nullopt);
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty())
                open.removeLast();
        } else if (c == ',') {
            // After a comma in an array, the next string is a value.
            expectKey = !open.isEmpty() && open.last().has_value();
        } else if (c == '"') {
            const QString text = takeJsonString(json, at);
            if (expectKey && !open.isEmpty() && open.last()) {
                if (open.last()->contains(text))
                    return text;
                open.last()->insert(text);
            }
            expectKey = false;
            continue;
        }
        // A colon or a value's first character clears expectKey, so values are never taken as
        // keys; whitespace leaves it as it was.
        if (c != '{' && c != ',' && !QChar::isSpace(uchar(c)))
            expectKey = false;
        ++at;
    }
    return std::nullopt;
}

// The image's top object, once it is one JSON object without a repeated key, of our format
// and version.
std::optional<QJsonObject> imageObject(const QByteArray& json, QString* error)
{
    // The repeated-key scan runs only after the parse succeeds, so it sees a well-formed
    // structure. toInt(-1) makes a missing version fail the check.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("not a JSON document (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    if (const std::optional<QString> key = repeatedJsonKey(json)) {
        *error = QStringLiteral("the key \"%1\" is given twice in one object").arg(*key);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)
        || root.value(QStringLiteral("version")).toInt(-1) != kVersion) {
        *error = QStringLiteral("not a tag image of version %1 (\"format\": \"%2\")").arg(kVersion).arg(kFormat);
        return std::nullopt;
    }
    return root;
}

// The ranges into image, none holding the bytes of another; false, *error set, otherwise.
bool takeRanges(const QJsonObject& root, TagImage& image, QString* error)
{
    // Each range is checked against those already taken, since put would otherwise merge them and
    // let the later bytes overwrite the earlier. Ranges that only touch pass and are joined.
    if (!root.value(QStringLiteral("ranges")).isArray()) {
        *error = QStringLiteral("it has no list of ranges");
        return false;
    }
    for (const QJsonValue& value : root.value(QStringLiteral("ranges")).toArray()) {
        const std::optional<TagImage::Range> range = rangeFromJson(value, error);
        if (!range)
            return false;
        const QVector<ByteRange> held = image.heldRanges();
        if (std::any_of(held.begin(), held.end(), [&](const ByteRange& r) { return overlaps(r, range->where); })) {
            *error = QStringLiteral("two ranges hold the same bytes");
            return false;
        }
        image.put(range->where, range->bytes);
    }
    return true;
}

// The counters the image holds into it; false, *error set, for one out of range.
bool takeCounters(const QJsonObject& root, TagImage& image, QString* error)
{
    // A missing counters object reads as empty, and an absent key leaves its counter empty. A key
    // that is present but invalid fails the whole image.
    const QJsonObject counters = root.value(QStringLiteral("counters")).toObject();
    for (const auto& [key, target] : {std::pair{"CL", &image.counterCL}, std::pair{"NS", &image.counterNS}}) {
        if (!counters.contains(QLatin1String(key)))
            continue;
        *target = counterFromJson(counters.value(QLatin1String(key)));
        if (!*target) {
            *error = QStringLiteral("counter %1 is not a whole number from 0 to 4294967295").arg(QLatin1String(key));
            return false;
        }
    }
    return true;
}

} // namespace

// The uid and time are checked first. The time is stored in UTC. The layout is checked last,
// because it needs every range and counter.
std::optional<TagImage> tagImageFromJson(const QByteArray& json, QString* error)
{
    const std::optional<QJsonObject> root = imageObject(json, error);
    if (!root)
        return std::nullopt;
    TagImage image;
    image.uid = root->value(QStringLiteral("uid")).toString();
    image.type = root->value(QStringLiteral("type")).toString();
    image.taken = QDateTime::fromString(root->value(QStringLiteral("taken")).toString(), Qt::ISODateWithMs);
    if (image.uid.isEmpty() || image.uid.size() > kLongestUid || !image.taken.isValid()) {
        *error = QStringLiteral("it needs a uid (1 to %1 characters) and the time it was taken").arg(kLongestUid);
        return std::nullopt;
    }
    image.taken = image.taken.toUTC();
    if (!takeRanges(*root, image, error) || !takeCounters(*root, image, error))
        return std::nullopt;
    if (const QString fault = layoutFault(image); !fault.isEmpty()) {
        *error = fault;
        return std::nullopt;
    }
    return image;
}

// The isFile test comes first, so a folder gets its own message. The size limit is checked before
// anything is read.
std::optional<TagImage> loadTagImage(const QString& path, QString* error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                                                            : file.errorString());
        return std::nullopt;
    }
    if (file.size() > kLargestImage) {
        *error = QStringLiteral("%1 is too large to be a tag image").arg(path);
        return std::nullopt;
    }
    QString fault;
    std::optional<TagImage> image = tagImageFromJson(file.readAll(), &fault);
    if (!image)
        *error = QStringLiteral("%1 is not a tag image: %2").arg(path, fault);
    return image;
}

bool saveTagImage(const TagImage& image, const QString& path, QString* error)
{
    // QSaveFile renames onto path only at commit, so any failure leaves an existing file at path
    // as it was. The fsync reason, when set, is reported in place of the file's own error.
    QSaveFile file(path);
    const QByteArray bytes = tagImageToJson(image);
    // Unbuffered: a write that fails only when flushed at commit would still be renamed.
    QString reason;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
        && syncFile(file.handle(), &reason) && file.commit())
        return true;
    *error = QStringLiteral("%1 could not be saved: %2").arg(path, reason.isEmpty() ? file.errorString() : reason);
    return false;
}

// The image is fully written and synced before any name appears.
std::optional<QString> saveNewTagImage(const TagImage& image, const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder %1 could not be made").arg(folder);
        return std::nullopt;
    }
    // Written whole and flushed under a temporary name, then linked to a name no other file has.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".image-XXXXXX")));
    const QByteArray bytes = tagImageToJson(image);
    QString reason;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() || !syncFile(int(file.handle()), &reason)) {
        *error = QStringLiteral("a file in %1 could not be written: %2").arg(folder, reason.isEmpty() ? file.errorString() : reason);
        return std::nullopt;
    }
    // The stem holds no colons. Names are tried as stem.json, then stem-2.json, and so on up to
    // stem-1000.json.
    const QString stem = image.taken.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const QString name = attempt == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(attempt);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".json"));
        // link fails with EEXIST when the name is taken, so no existing file is overwritten. When
        // the QTemporaryFile is destroyed, its temporary name is removed and the linked name
        // remains.
        if (::link(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0)
            return path;
        if (errno != EEXIST) {
            *error = QStringLiteral("%1 could not be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
    }
    *error = QStringLiteral("no free file name for %1 in %2").arg(stem, folder);
    return std::nullopt;
}

} // namespace korvane
