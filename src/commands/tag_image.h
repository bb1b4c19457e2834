#pragma once

#include "commands/tag_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace korvane {

// Raw bytes of a tag as the tool reads them: UID, type, the bytes of some or all of its
// values and the two counters. Dumps and the backups taken before a write are such images,
// saved in the JSON format of docs/tag-image-format.md.
struct TagImage {
    struct Range {
        ByteRange where;
        QByteArray bytes;
        bool operator==(const Range&) const = default;
    };

    QString uid;
    QString type;
    QDateTime taken; // UTC
    // Sorted and disjoint; two ranges never touch (they are joined).
    QVector<Range> ranges;
    std::optional<quint32> counterCL;
    std::optional<quint32> counterNS;

    // Adds bytes at where, replacing what the image held there.
    void put(const ByteRange& where, const QByteArray& bytes);
    // The bytes of where when the image holds every one of them.
    std::optional<QByteArray> bytesAt(const ByteRange& where) const;
    // The hex of a value's bytes (a counter: its 8 digits), when the image holds all of them.
    std::optional<QString> valueHex(const TagValue& value) const;
    // The ranges the image holds, without their bytes.
    QVector<ByteRange> heldRanges() const;

    bool operator==(const TagImage&) const = default;
};

// The image as the JSON document of the format.
QByteArray tagImageToJson(const TagImage& image);
// An image from its JSON document; nothing, with *error saying why, when the document is not
// one: wrong format or version, bad hex, a range outside the tool's values or cutting one.
std::optional<TagImage> tagImageFromJson(const QByteArray& json, QString* error);

// Loads an image file (at most 1 MB).
std::optional<TagImage> loadTagImage(const QString& path, QString* error);
// Saves atomically and flushed to disk; false with *error when it could not.
bool saveTagImage(const TagImage& image, const QString& path, QString* error);
// Saves under a new name in folder (made when missing): the image's time, in UTC, and a
// number when that name is taken. The file's path, or nothing with *error.
std::optional<QString> saveNewTagImage(const TagImage& image, const QString& folder, QString* error);

} // namespace korvane
