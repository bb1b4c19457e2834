#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

namespace korvane {

// The address fields of a block read or write.
struct BlockAddress {
    std::uint32_t area;
    std::uint32_t bank;
    std::uint32_t offset;
    std::uint32_t length;
};

// What the reader did with the tag in its field since it came: the block reads and writes it
// answered, counted by the number of the request. A tag is verified once something was written
// to it and every byte written has been read back since its last write (the read-back that
// follows a write).
class FieldVisit {
public:
    void wrote(const BlockAddress& address, int request);
    void read(const BlockAddress& address, int request);
    // The reader answered a close bracket frame: a command's work on the tag ended.
    void bracketClosed(int request);

    // The request whose read completed the read-back; nothing while a written byte waits for it.
    std::optional<int> verifiedAt() const { return verifiedAt_; }
    // The close bracket that ended the command of the read-back (after its last confirmation
    // of the tag): the station is done with the tag. Nothing before.
    std::optional<int> doneAt() const { return doneAt_; }
    // The last request that read or wrote the tag; nothing before the first.
    std::optional<int> lastAccess() const { return lastAccess_; }

private:
    using Byte = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>;

    // Written bytes (area, bank, offset) not read back since their last write.
    std::set<Byte> unread_;
    std::optional<int> verifiedAt_;
    std::optional<int> doneAt_;
    std::optional<int> lastAccess_;
};

} // namespace korvane
