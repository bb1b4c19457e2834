#pragma once

#include "sim/tag_memory.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace korvane {

class ReaderSimulator;

// Tags that pass through the reader's field one after another, as on a production line: tag
// k is in the field from k*(dwell+gap) for dwell, then the field stays empty for gap; after
// the last tag it stays empty. Each tag keeps its own memory.
class TagSequence {
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        std::chrono::milliseconds dwell{4000};
        std::chrono::milliseconds gap{2000};
        // When above 0: the tags pass by request counts instead of time, each in the field for
        // this many requests, then the field empty for gapRequests.
        int dwellRequests = 0;
        int gapRequests = 1;
        // By request counts, each tag leaves as an operator takes it away once the station is
        // done with it: a verified tag (written, and every written byte read back) at the first
        // presence request that comes at least lingerRequests requests after the close bracket
        // of its verification; any other tag (skipped, failed) after dwellRequests requests in which it
        // was neither read nor written; a tag taken away by the tag-leaves fault when it goes.
        // Then gapRequests presence requests find the field empty, and the next tag is there
        // for the presence request after them: it never comes while the station still works on
        // the one that left, as no operator swaps tags within a few requests.
        bool leaveAfterVerify = false;
        int lingerRequests = 0;
    };

    // Every tag loaded from folder/<UID>.tag when that image exists, otherwise a new tag
    // (blank, or the demonstration data when demo) saved there; without a folder the
    // memories live only in this process. Nothing, and *error set, when an image is broken.
    static std::optional<TagSequence> create(const QStringList& uids, Timing timing, const QString& folder,
                                             bool demo, QString* error);

    // The index of the tag in the field at time at, or nothing between tags and after the last.
    std::optional<std::size_t> tagAt(Clock::time_point at) const;
    // The same by the count of requests the reader answered so far (dwellRequests > 0).
    std::optional<std::size_t> tagAtRequest(int requests) const;
    // Puts the tag due for the next request (at time at) into the simulator's field, keeping
    // the memory of the tag that leaves it. The sequence starts at the first call (the server
    // makes it before each request it handles, with the request).
    void update(ReaderSimulator& simulator, Clock::time_point at, const QByteArray& request = {});
    // Saves a changed tag's memory to its image file, when there is a folder.
    bool save(const TagMemory& tag, QString* error) const;

    std::size_t size() const { return tags_.size(); }

private:
    TagSequence(std::vector<TagMemory> tags, Timing timing, QString folder);
    QString imagePath(const TagMemory& tag) const;
    // The tag due for request with leaveAfterVerify, from what the simulator did with the tag
    // in its field.
    std::optional<std::size_t> tagByVisit(const ReaderSimulator& simulator, const QByteArray& request);
    // Whether the tag in the field leaves before the next request (presence: a presence request).
    bool leaves(const ReaderSimulator& simulator, bool presence) const;

    std::vector<TagMemory> tags_;
    Timing timing_;
    QString folder_;
    std::optional<Clock::time_point> start_;
    std::optional<std::size_t> inField_;
    // With leaveAfterVerify: the request count when the tag in the field came, the next tag to
    // come and the presence requests that found the field empty since the last one left.
    int enteredAt_ = 0;
    std::size_t next_ = 0;
    int emptyPresence_ = 0;
};

// A UID as the sequence option takes it: 14 hexadecimal digits, returned in capitals.
std::optional<QByteArray> parseSequenceUid(const QString& text);

} // namespace korvane
