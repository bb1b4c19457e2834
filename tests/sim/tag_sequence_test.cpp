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

} // namespace
} // namespace korvane
