/*
 * Holds one simulated tag (identity, presence, two counters and four 1024-byte banks) and converts
 * it to and from a JSON image file. read and write both pass through containsRange, so a request
 * outside the memory changes nothing. save writes every field at once through QSaveFile. load
 * checks each field strictly: format and version, exact identity lengths, a boolean presence,
 * whole 32-bit counters and 2048 hex digits per bank. It stops at the first problem, so a partly
 * read image never becomes a tag.
 */
#include "sim/tag_memory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

// load refuses any image whose version differs, so a change to the layout needs a new number here.
constexpr int kImageVersion = 1;
constexpr int kBytesPerLine = 32;
// A real image is about 10 kB; anything far larger is not one and is not read into memory.
constexpr qint64 kLargestImage = 1 << 20;
const char* const kImageFormat = "korvane-tag-image";

QByteArray fixedLength(const QByteArray& text, int length)
{
    // Cuts or pads with '0' on the right: with length 2, "AB1" becomes "AB" and "7" becomes "70".
    return text.left(length).leftJustified(length, '0');
}

bool isPrintableAscii(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// One bank as lines of 32 bytes in hexadecimal, so the image reads well in an editor.
QJsonArray bankToJson(const QByteArray& bank)
{
    // A 1024-byte bank gives 32 lines of 64 capital hex digits.
    QJsonArray lines;
    for (int at = 0; at < bank.size(); at += kBytesPerLine)
        lines.append(QString::fromLatin1(bank.mid(at, kBytesPerLine).toHex().toUpper()));
    return lines;
}

std::optional<QByteArray> bankFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QByteArray hex;
    for (const QJsonValue& line : value.toArray()) {
        if (!line.isString())
            return std::nullopt;
        // Lines are joined before any check, so only the total counts, not how it is split into
        // lines: exactly 2048 hex digits, in either case, for 1024 bytes.
        hex += line.toString().toLatin1();
    }
    const bool allHex = std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!allHex || hex.size() != 2 * TagMemory::kBankSize)
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

std::optional<std::uint32_t> counterFromJson(const QJsonValue& value)
{
    const double number = value.toDouble(-1);
    // The checks run left to right, so the cast to uint32 happens only once the value is known to
    // be in range. The last check rejects fractions: 3.5 casts to 3, which differs, so it fails.
    if (!value.isDouble() || number < 0 || number > 0xFFFFFFFFu || number != static_cast<std::uint32_t>(number))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

TagMemory::TagMemory()
    : tagType_("A1"), uid_("E0040100000000")
{
    // Every bank starts at exactly kBankSize zero bytes. write keeps that length, because replace
    // swaps spans of equal size.
    banks_.fill(QByteArray(kBankSize, '\0'));
}

void TagMemory::setIdentity(const QByteArray& tagType, const QByteArray& uid)
{
    tagType_ = fixedLength(tagType, kTypeLength);
    uid_ = fixedLength(uid, kUidLength);
}

bool TagMemory::containsRange(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, std::uint32_t length)
{
    // Written as length <= kBankSize - offset instead of offset + length, which could wrap in 32
    // bits; offset < kBankSize keeps the subtraction positive. Offset 1000 allows a length up to
    // 24, and 25 is outside.
    return area == kArea && bank >= 1 && bank <= kBankCount && length > 0 && offset < kBankSize
        && length <= kBankSize - offset;
}

std::optional<QByteArray> TagMemory::read(std::uint32_t area, std::uint32_t bank, std::uint32_t offset,
                                          std::uint32_t length) const
{
    if (!containsRange(area, bank, offset, length))
        return std::nullopt;
    // bank - 1 cannot underflow, because containsRange required bank >= 1.
    return banks_[bank - 1].mid(static_cast<int>(offset), static_cast<int>(length));
}

bool TagMemory::write(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, const QByteArray& data)
{
    if (!containsRange(area, bank, offset, static_cast<std::uint32_t>(data.size())))
        return false;
    banks_[bank - 1].replace(static_cast<int>(offset), data.size(), data);
    return true;
}

bool TagMemory::save(const QString& path, QString* error) const
{
    QJsonObject banks;
    for (int b = 1; b <= kBankCount; ++b)
        banks.insert(QString::number(b), bankToJson(bank(b)));
    const QJsonObject image{
        {"format", kImageFormat},
        {"version", kImageVersion},
        {"present", present_},
        {"type", QString::fromLatin1(tagType_)},
        {"uid", QString::fromLatin1(uid_)},
        {"counters", QJsonObject{{"CL", double(counters_[counterCL])}, {"NS", double(counters_[counterNS])}}},
        {"banks", banks},
    };
    const QByteArray bytes = QJsonDocument(image).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when flushed at commit would still be
    // renamed over the old image, truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QString("Cannot write the tag image %1: %2").arg(path, file.errorString());
        return false;
    }
    // A short write cancels, so the temporary file is dropped and the old image stays in place.
    if (file.write(bytes) != bytes.size()) {
        *error = QString("Cannot write the tag image %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = QString("Cannot write the tag image %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<TagMemory> TagMemory::load(const QString& path, QString* error)
{
    // A device or a FIFO would never end or never answer: only a regular file is an image.
    if (!QFileInfo(path).isFile()) {
        *error = QString("Cannot read the tag image %1: it is not a regular file").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QString("Cannot read the tag image %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kLargestImage) {
        *error = QString("The tag image %1 is not usable: it is larger than %2 bytes").arg(path, QString::number(kLargestImage));
        return std::nullopt;
    }
    QJsonParseError parseError;
    // A document that is not an object gives an empty object, which then fails the format check.
    const QJsonObject image = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    // Returns std::nullopt, which converts to this function's empty optional. Each check below
    // calls it at its first failure.
    const auto fail = [&](const QString& why) {
        *error = QString("The tag image %1 is not usable: %2").arg(path, why);
        return std::nullopt;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (image.value("format").toString() != kImageFormat || image.value("version").toInt() != kImageVersion)
        return fail("unknown format or version");
    TagMemory tag;
    const QByteArray type = image.value("type").toString().toLatin1();
    const QByteArray uid = image.value("uid").toString().toLatin1();
    // Unlike setIdentity, which pads and cuts, an image must hold exactly these lengths.
    if (type.size() != kTypeLength || uid.size() != kUidLength || !isPrintableAscii(type) || !isPrintableAscii(uid))
        return fail("the type needs 2 and the UID 14 printable ASCII characters");
    tag.setIdentity(type, uid);
    if (!image.value("present").isBool())
        return fail("\"present\" must be true or false");
    tag.present_ = image.value("present").toBool();
    // A missing counters object or key gives a value that counterFromJson refuses.
    const QJsonObject counters = image.value("counters").toObject();
    const auto cl = counterFromJson(counters.value("CL"));
    const auto ns = counterFromJson(counters.value("NS"));
    if (!cl || !ns)
        return fail("the counters CL and NS must be whole numbers from 0 to 4294967295");
    tag.counters_ = {*cl, *ns};
    const QJsonObject banks = image.value("banks").toObject();
    for (int b = 1; b <= kBankCount; ++b) {
        const auto bytes = bankFromJson(banks.value(QString::number(b)));
        if (!bytes)
            return fail(QString("bank %1 must hold %2 bytes in hexadecimal").arg(b).arg(kBankSize));
        tag.banks_[b - 1] = *bytes;
    }
    return tag;
}

} // namespace korvane
