#pragma once

#include "sim/field_visit.h"
#include "sim/simulator_settings.h"
#include "sim/tag_memory.h"

#include <QByteArray>
#include <chrono>
#include <vector>

namespace korvane {

// One write to the line: sent `delay` after the previous part (the first: after the request).
struct AnswerPart {
    std::chrono::microseconds delay{0};
    QByteArray bytes;
    // The end of `delay` that the bytes themselves spend on the line (--wire), during which
    // the line carries nothing else.
    std::chrono::microseconds lineTime{0};
};

// What the reader does with one request: the answer in one or more parts (none: silence),
// and whether the tag's memory or counters changed.
struct Reply {
    std::vector<AnswerPart> parts;
    bool tagChanged = false;
    // Late fault: the reader holds the answer back this long before the first part's delay
    // starts; the answers to later requests wait behind it, as on any serial reader.
    std::chrono::microseconds heldBack{0};

    // All parts joined.
    QByteArray bytes() const;
    // The hold-back and the parts' delays: when the last byte goes out.
    std::chrono::microseconds totalDelay() const;
};

// The simulated RFID reader with a tag in its field. Pure: request bytes in, replies out;
// serving them on a line is someone else's job.
class ReaderSimulator {
public:
    static constexpr std::chrono::milliseconds kSplitPause{100};

    explicit ReaderSimulator(TagMemory tag, SimulatorSettings settings = {});

    // Bytes as they come from the line; one reply per request completed by its CR.
    std::vector<Reply> receive(const QByteArray& bytes);
    // The same bytes cut into the requests they complete, each with its CR, to be handled one by
    // one; a line that never ends is dropped and comes out as an empty request.
    std::vector<QByteArray> takeRequests(const QByteArray& bytes);
    // One complete request, its CR included.
    Reply handleRequest(const QByteArray& request);

    const TagMemory& tag() const { return tag_; }
    // Puts another tag in the field; returns the one that was there, with what was written to it.
    // The tag-leaves fault counts the requests from here: each tag leaves after as many.
    TagMemory exchangeTag(TagMemory next);
    // False once the tag-leaves fault has taken the tag away, or when no tag was present.
    bool tagInField() const;
    int requestCount() const { return requestCount_; }
    // The reads and writes of the tag in the field since it came (exchangeTag).
    const FieldVisit& visit() const { return visit_; }
    // Whether request (its CR included) is a presence request.
    static bool isPresenceRequest(const QByteArray& request);

private:
    struct Outcome {
        QByteArray answer;
        std::chrono::microseconds work{0};
        bool changed = false;
    };

    Outcome dispatch(const QByteArray& request);
    Outcome presence() const;
    Outcome baudRateQuery() const;
    Outcome configuration(const QByteArray& fields);
    Outcome counterRead(const QByteArray& fields) const;
    Outcome counterReset(const QByteArray& fields);
    Outcome blockRead(const QByteArray& fields);
    Outcome blockWrite(const QByteArray& fields);

    std::chrono::microseconds readTime(int length) const;
    std::chrono::microseconds writeTime(int length) const;
    std::chrono::microseconds detectionTime() const;
    std::chrono::microseconds wireTime(int bytes) const;
    Reply applyFaults(Reply reply) const;
    bool at115200() const;
    bool isLocked(const BlockAddress& address) const;
    bool faultDue(FaultKind kind) const;
    bool ruleDue(const FaultRule& rule) const;

    TagMemory tag_;
    SimulatorSettings settings_;
    QByteArray pending_;
    int requestCount_ = 0;
    // The requests answered before the tag in the field came into it.
    int requestsBeforeTag_ = 0;
    FieldVisit visit_;
    bool switchedTo115200_ = false;
};

} // namespace korvane
