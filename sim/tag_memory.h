#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace korvane {

// The memory of one RFID tag as the simulated reader sees it: identity, area 1 with
// four banks, and the two counters the tag keeps itself.
class TagMemory {
public:
    static constexpr std::uint32_t kArea = 1;
    static constexpr int kBankCount = 4;
    static constexpr int kBankSize = 1024;
    static constexpr int kTypeLength = 2;
    static constexpr int kUidLength = 14;

    enum Counter { counterCL = 0, counterNS = 1 };

    // A present tag with a default type and UID, every byte zero, both counters zero.
    TagMemory();

    // Reads an image written by save(); on failure returns nothing and sets *error.
    static std::optional<TagMemory> load(const QString& path, QString* error);
    // Writes the image atomically (a temporary file in the same folder, then a rename).
    bool save(const QString& path, QString* error) const;

    bool isPresent() const { return present_; }
    void setPresent(bool present) { present_ = present; }
    QByteArray tagType() const { return tagType_; }
    QByteArray uid() const { return uid_; }
    // Both are cut or filled with '0' to their fixed lengths.
    void setIdentity(const QByteArray& tagType, const QByteArray& uid);

    std::uint32_t counter(Counter which) const { return counters_[which]; }
    void setCounter(Counter which, std::uint32_t value) { counters_[which] = value; }

    // True when area, bank and the byte range lie inside the memory (length 0 is outside).
    static bool containsRange(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, std::uint32_t length);
    // Nothing when the range lies outside the memory.
    std::optional<QByteArray> read(std::uint32_t area, std::uint32_t bank, std::uint32_t offset,
                                   std::uint32_t length) const;
    // False, and nothing written, when the range lies outside the memory.
    bool write(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, const QByteArray& data);

    // Bank 1..4 of area 1.
    const QByteArray& bank(int bankNumber) const { return banks_.at(bankNumber - 1); }

    bool operator==(const TagMemory& other) const = default;

private:
    QByteArray tagType_;
    QByteArray uid_;
    std::array<QByteArray, kBankCount> banks_;
    std::array<std::uint32_t, 2> counters_{};
    bool present_ = true;
};

} // namespace korvane
