#include "reader/frame.h"
#include "sim/reader_simulator.h"
#include "sim/tag_sequence.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Clock = TagSequence::Clock;

const QStringList kUids{"04A1B2C3D4E5F6", "04A1B2C3D4E5F7"};

TagSequence makeSequence(const QString& folder = {})
{
    QString error;
    auto sequence = TagSequence::create(kUids, {1000ms, 500ms}, folder, false, &error);
    EXPECT_TRUE(sequence) << error.toStdString();
    return std::move(*sequence);
}

QByteArray presentUid(ReaderSimulator& simulator)
{
    return simulator.tagInField() ? simulator.tag().uid() : QByteArray();
}

TEST(TagSequence, TagsEnterAndLeaveTheFieldInTurn)
{
    TagSequence sequence = makeSequence();
    ReaderSimulator simulator{TagMemory()};
    const Clock::time_point start = Clock::now();
    const struct {
        std::chrono::milliseconds at;
        QByteArray uid;
    } cases[] = {
        {0ms, "04A1B2C3D4E5F6"}, {999ms, "04A1B2C3D4E5F6"}, {1000ms, ""}, {1499ms, ""},
        {1500ms, "04A1B2C3D4E5F7"}, {2499ms, "04A1B2C3D4E5F7"}, {2500ms, ""}, {60000ms, ""},
    };
    for (const auto& c : cases) {
        sequence.update(simulator, start + c.at);
        EXPECT_EQ(presentUid(simulator), c.uid) << c.at.count() << " ms";
    }
}

TEST(TagSequence, EachTagKeepsWhatWasWrittenToIt)
{
    QTemporaryDir folder;
    TagSequence sequence = makeSequence(folder.path());
    ReaderSimulator simulator{TagMemory()};
    const Clock::time_point start = Clock::now();
    sequence.update(simulator, start);
    simulator.receive(buildWriteFrame(1, 1, 0, QByteArray::fromHex("0102")));
    QString error;
    ASSERT_TRUE(sequence.save(simulator.tag(), &error)) << error.toStdString();
    sequence.update(simulator, start + 1500ms);
    EXPECT_EQ(simulator.tag().read(1, 1, 0, 2), QByteArray(2, '\0'));

    // The same folder brings the first tag back with its data; the second is still blank.
    TagSequence again = makeSequence(folder.path());
    ReaderSimulator reopened{TagMemory()};
    again.update(reopened, start);
    EXPECT_NE(reopened.tag().read(1, 1, 0, 2), QByteArray(2, '\0'));
    EXPECT_EQ(reopened.tag().uid(), "04A1B2C3D4E5F6");
}

TEST(TagSequence, RefusesAWrongUid)
{
    for (const QString uid : {"04A1B2C3D4E5", "04A1B2C3D4E5FG", "04A1B2C3D4E5F6A"}) {
        QString error;
        EXPECT_FALSE(TagSequence::create({uid}, {}, {}, false, &error)) << uid.toStdString();
        EXPECT_TRUE(error.contains(uid));
    }
}

// By request counts: three requests in the field, two with the field empty, whatever the time.
TEST(TagSequence, TagsPassByRequestCounts)
{
    QString error;
    TagSequence::Timing timing;
    timing.dwellRequests = 3;
    timing.gapRequests = 2;
    const auto sequence = TagSequence::create(kUids, timing, {}, false, &error);
    ASSERT_TRUE(sequence) << error.toStdString();
    const std::optional<std::size_t> first = 0;
    const std::optional<std::size_t> second = 1;
    const std::optional<std::size_t> none;
    const std::optional<std::size_t> expected[] = {first, first, first, none, none, second, second, second, none, none, none};
    for (int requests = 0; requests < int(std::size(expected)); ++requests)
        EXPECT_EQ(sequence->tagAtRequest(requests), expected[requests]) << requests;
}

struct VisitCase {
    const char* name;
    // The station's requests, one per word: P presence, C bracket close, Wo:n a write of n bytes at
    // offset o of bank 1, Ro:n a read of them.
    const char* requests;
    // The tag in the field for each request: A or B, - for none.
    const char* field;
    QStringList faults = {};
    int linger = 0;
};

class TagSequenceVisit : public ::testing::TestWithParam<VisitCase> {};

QByteArray requestFrame(const QString& word)
{
    if (word == "P")
        return frames::tagPresence;
    if (word == "C")
        return frames::bracketClose;
    const QStringList range = word.mid(1).split(':');
    const auto offset = range.value(0).toUInt();
    const auto length = range.value(1).toUInt();
    return word.startsWith('W') ? buildWriteFrame(1, 1, offset, QByteArray(int(length), 'x'))
                                : buildReadFrame(1, 1, offset, length);
}

// Tags leave as the station is done with them: with dwell 4 and a gap of 2 presence requests,
// by request counts, one request at a time as the server hands them over.
TEST_P(TagSequenceVisit, ATagLeavesOnceTheStationIsDoneWithIt)
{
    const VisitCase& c = GetParam();
    TagSequence::Timing timing;
    timing.dwellRequests = 4;
    timing.gapRequests = 2;
    timing.leaveAfterVerify = true;
    timing.lingerRequests = c.linger;
    QString error;
    auto sequence = TagSequence::create(kUids, timing, {}, false, &error);
    ASSERT_TRUE(sequence) << error.toStdString();
    SimulatorSettings settings;
    for (const QString& fault : c.faults)
        settings.faults.push_back(*parseFaultRule(fault));
    ReaderSimulator simulator{TagMemory(), settings};
    std::string field;
    for (const QString& word : QString(c.requests).split(' ')) {
        const QByteArray request = requestFrame(word);
        sequence->update(simulator, Clock::now(), request);
        simulator.handleRequest(request);
        // The field as the request found it.
        const QByteArray uid = presentUid(simulator);
        field += uid.isEmpty() ? '-' : uid == kUids[0].toLatin1() ? 'A' : 'B';
    }
    EXPECT_EQ(field, c.field);
}

INSTANTIATE_TEST_SUITE_P(
    TagSequence, TagSequenceVisit,
    ::testing::Values(
        // Written and read back: gone at the next presence request after the close bracket (the
        // station confirms the tag once more after its read-back).
        VisitCase{"ReadBackLeavesAtTheNextPresence", "P W0:8 R0:8 C P P P P P", "AAAA--BBB"},
        // The read-back in other pieces than the write.
        VisitCase{"ReadBackInPieces", "P W0:8 W8:8 P P R0:3 R3:13 C P P P", "AAAAAAAA--B"},
        // Part of the write not read back: it leaves like an unfinished tag, 4 requests after the
        // last read or write.
        VisitCase{"PartlyReadBack", "W0:8 R0:4 P P P P P P P", "AAAAAA--B"},
        // A read before the write is no read-back; a second write needs its own.
        VisitCase{"ReadBeforeTheWrite", "R0:4 W0:4 P P R0:4 W4:4 P R4:4 C P P P", "AAAAAAAAA--B"},
        // Never written (a skipped tag): 4 requests after it came or was last read.
        VisitCase{"NeverWritten", "P R0:4 P P P P P P P P P", "AAAAAA--BBB"},
        VisitCase{"NothingDone", "P P P P P P P P P", "AAAA--BBB"},
        // Stays two more requests after the close bracket, then leaves at the next presence.
        VisitCase{"Lingers", "W0:4 R0:4 C P P P P P", "AAAAA--B", {}, 2},
        // Taken away by the fault (after 3 requests in the field): the next comes after the gap.
        VisitCase{"TakenByTheFault", "P P P P P P P P P", "AAA---BBB", {"tag-leaves:3"}},
        // Taken away in the middle of a write: the gap counts only presence requests, so the
        // next tag never gets the writes meant for the one that left.
        VisitCase{"TakenMidWrite", "P W0:4 W4:4 W8:4 W12:4 R0:16 P P P", "AA------B", {"tag-leaves:2"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
