/*
 * Drives ReaderSimulator directly with framed requests and checks its answers byte for byte, the
 * changes it makes to the tag memory, its delays and its injected faults. Each test builds a
 * simulator from fixtureTag(), in some tests with SimulatorSettings that set a start baud, a
 * timing profile, wire pacing or fault rules. It then calls handleRequest once per request, or
 * receive for a raw byte stream. A Reply carries one or more parts, each with its own delay, plus
 * a heldBack time and a tagChanged flag; bytes() joins the parts in order. Fault rules count
 * requests from the first one, so the order of calls in each test decides which request a rule
 * hits.
 */
#include "reader/frame.h"
#include "sim/reader_simulator.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;

// The reader's error answers, byte for byte.
const QByteArray kNak = QByteArray::fromHex("014646151" "40D");
// Answered to every rejected read in the table below: bank 0 or 5, area 2, length 0, or a range
// past the end of the bank.
const QByteArray kE201 = QByteArray::fromHex("01464602453230310376" "0D");
const QByteArray kE202 = QByteArray::fromHex("01464602453230320375" "0D");
// Answered to a write that runs past the end of a bank, and also to any write that touches a
// locked range.
const QByteArray kE301 = QByteArray::fromHex("01464602453330310377" "0D");
const QByteArray kE302 = QByteArray::fromHex("01464602453330320374" "0D");
// Answered to anything the simulator cannot take as a command: unknown codes, wrong field layouts,
// non-hex digits, a missing SOH, a bare CR, an empty payload and an over-long line without a CR.
const QByteArray kInvalidCode = QByteArray::fromHex("01464602" "30303030303030303030" "03000D");

// A small tag: "AB" at the start of bank 1, CL = 0x00F42400, NS = 7.
TagMemory fixtureTag()
{
    TagMemory tag;
    tag.setIdentity("B2", "0123456789ABCD");
    // The arguments are area 1, bank 1, offset 0, as in buildReadFrame; the blockRead case reads
    // these two bytes back.
    tag.write(1, 1, 0, "AB");
    tag.setCounter(TagMemory::counterCL, 0x00F42400);
    tag.setCounter(TagMemory::counterNS, 7);
    return tag;
}

// Success answers are built with the same framing as requests. As the line-level tests show, that
// is SOH, "FF", STX, the payload, ETX, a check character and CR.
QByteArray answer(const QByteArray& payload)
{
    return buildFrame(payload);
}

// The check character sits just before the trailing CR, so this spoils the check and leaves the
// framing intact; the simulator must then answer kNak, not kInvalidCode.
QByteArray withBcc(QByteArray request, char bcc)
{
    request[request.size() - 2] = bcc;
    return request;
}

struct ExchangeCase {
    const char* name;
    QByteArray request;
    QByteArray expected;
};

// Lets gtest print a failing case by its name instead of dumping the raw bytes.
void PrintTo(const ExchangeCase& value, std::ostream* out)
{
    *out << value.name;
}

class ReaderSimulatorTable : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ReaderSimulatorTable, AnswersTheRequest)
{
    ReaderSimulator simulator(fixtureTag());
    const Reply reply = simulator.handleRequest(GetParam().request);
    EXPECT_EQ(reply.bytes(), GetParam().expected);
    // With no fault rules the answer is never split or repeated, so exactly one part is expected.
    EXPECT_EQ(reply.parts.size(), 1u);
}

// Each case is named by its name field, so names must be unique identifiers. Worked cases:
// blockRead reads 3 bytes at offset 0 of bank 1, giving "AB" plus a zero byte, so the data hex is
// 414200. Counters come back as 8 hex digits, so CL 0x00F42400 gives 00F42400. Banks hold 1024
// bytes: reading 1 byte at 1023 works, but 1000 + 64 = 1064 and 1023 + 2 = 1025 run past the end.
INSTANTIATE_TEST_SUITE_P(
    Requests, ReaderSimulatorTable,
    ::testing::Values(
        ExchangeCase{"presence", frames::tagPresence, answer("1800B20123456789ABCD")},
        ExchangeCase{"baudQuery", frames::baudRateQuery, answer("2A007")},
        ExchangeCase{"bracketOpen", frames::bracketOpen, answer("2F00")},
        ExchangeCase{"bracketClose", frames::bracketClose, answer("2F00")},
        ExchangeCase{"baudSwitch", frames::baudRateSwitch, answer("2F00")},
        ExchangeCase{"counterReadCL", frames::counterReadCL, answer("E10000F42400")},
        ExchangeCase{"counterReadNS", frames::counterReadNS, answer("E10000000007")},
        ExchangeCase{"counterResetCL", frames::counterResetCL, answer("E000")},
        ExchangeCase{"blockRead", buildReadFrame(1, 1, 0, 3), answer("E200414200")},
        ExchangeCase{"blockReadLastByte", buildReadFrame(1, 4, 1023, 1), answer("E20000")},
        ExchangeCase{"blockWrite", buildWriteFrame(1, 4, 0, QByteArray::fromHex("2C01")), answer("E300")},
        ExchangeCase{"readPastBankEnd", buildReadFrame(1, 1, 1000, 64), kE202},
        ExchangeCase{"readBank5", buildReadFrame(1, 5, 0, 1), kE202},
        ExchangeCase{"readBank0", buildReadFrame(1, 0, 0, 1), kE202},
        ExchangeCase{"readArea2", buildReadFrame(2, 1, 0, 1), kE202},
        ExchangeCase{"readLength0", buildReadFrame(1, 1, 0, 0), kE202},
        ExchangeCase{"writePastBankEnd", buildWriteFrame(1, 3, 1023, QByteArray::fromHex("0100")), kE302},
        ExchangeCase{"wrongCheck", withBcc(frames::tagPresence, 0x08), kNak},
        ExchangeCase{"wrongCheckOnWrite", withBcc(buildWriteFrame(1, 1, 0, QByteArray("A")), 0x7F), kNak},
        ExchangeCase{"unknownCommand", buildFrame("99"), kInvalidCode},
        ExchangeCase{"presenceWithFields", buildFrame("1800"), kInvalidCode},
        ExchangeCase{"unknownConfiguration", buildFrame("2FFF781000000102"), kInvalidCode},
        ExchangeCase{"unknownCounter", buildFrame("E102"), kInvalidCode},
        ExchangeCase{"readShortAddress", buildFrame("E20000013001000000"), kInvalidCode},
        ExchangeCase{"readNotHex", buildFrame("E2000001300100G00001"), kInvalidCode},
        ExchangeCase{"readWithout30", buildFrame("E2000001310100000001"), kInvalidCode},
        ExchangeCase{"writeDataTooShort", buildFrame("E30000013001000000034142"), kInvalidCode},
        ExchangeCase{"writeDataTooLong", buildFrame("E3000001300100000001" "4142"), kInvalidCode},
        ExchangeCase{"noSoh", QByteArray("FF\x02" "18\x03") + computeBcc("FF\x02" "18\x03") + "\r", kInvalidCode},
        ExchangeCase{"loneCr", "\r", kInvalidCode},
        ExchangeCase{"emptyEnvelope", buildFrame(""), kInvalidCode}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a tag: "E201" for presence and reads, "E301" for writes and resets.
TEST(ReaderSimulator, AnswersWithoutTag)
{
    // The memory is otherwise the fixture's, so the only difference from the table test is the
    // absent flag.
    TagMemory absent = fixtureTag();
    absent.setPresent(false);
    ReaderSimulator simulator(absent);
    // The baud query and bracket frames do not touch the tag, so they get their normal answers
    // even with no tag present.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {frames::tagPresence, kE201},
        {frames::counterReadNS, kE201},
        {buildReadFrame(1, 1, 0, 20), kE201},
        {buildWriteFrame(1, 1, 0, QByteArray("AB")), kE301},
        {frames::counterResetNS, kE301},
        {frames::baudRateQuery, answer("2A007")},
        {frames::bracketOpen, answer("2F00")},
    };
    // The request's hex is streamed with each failure so the case can be identified.
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(simulator.handleRequest(request).bytes(), expected) << request.toHex().constData();
}

// Every answer the tool classifies as this simulator means it, and no success looks like an error.
TEST(ReaderSimulator, AnswersClassifyAsTheirOutcome)
{
    ReaderSimulator simulator(fixtureTag());
    // Checks the simulator against the tool's own classifyResponse. The E202/E302 answers for bank
    // 9 must read as transaction errors, a spoiled check as NAK, and an unknown code as invalid
    // code.
    const std::pair<QByteArray, ReaderStatus> cases[] = {
        {frames::tagPresence, rsOk},
        {frames::counterReadCL, rsOk},
        {frames::counterResetNS, rsOk},
        {buildReadFrame(1, 2, 0, 64), rsOk},
        {buildWriteFrame(1, 3, 0, QByteArray("ABC")), rsOk},
        {buildReadFrame(1, 9, 0, 1), rsTransactionError},
        {buildWriteFrame(1, 9, 0, QByteArray("A")), rsTransactionError},
        {withBcc(frames::counterReadCL, 0x70), rsNak},
        {buildFrame("77"), rsInvalidCode},
    };
    for (const auto& [request, status] : cases)
        EXPECT_EQ(classifyResponse(simulator.handleRequest(request).bytes()).status, status) << request.toHex().constData();
}

TEST(ReaderSimulator, WriteStoresBytesAndCountsOneWritingCycle)
{
    ReaderSimulator simulator(fixtureTag());
    // The second write overlaps the last byte of the first: "XYZ" covers offsets 10 to 12, then
    // "Q" replaces offset 12, leaving "XYQ".
    const Reply first = simulator.handleRequest(buildWriteFrame(1, 2, 10, QByteArray("XYZ")));
    const Reply second = simulator.handleRequest(buildWriteFrame(1, 2, 12, QByteArray("Q")));
    EXPECT_TRUE(first.tagChanged);
    EXPECT_TRUE(second.tagChanged);
    EXPECT_EQ(simulator.tag().bank(2).mid(10, 3), "XYQ");
    // NS started at 7 and each accepted write adds one, so two writes give 9.
    EXPECT_EQ(simulator.tag().counter(TagMemory::counterNS), 9u);
    // 585951 is the hex of "XYQ", read back through the reader path rather than from the memory
    // directly.
    EXPECT_EQ(simulator.handleRequest(buildReadFrame(1, 2, 10, 3)).bytes(), answer("E200585951"));
    EXPECT_EQ(simulator.handleRequest(frames::counterReadNS).bytes(), answer("E10000000009"));
}

TEST(ReaderSimulator, FailedAndReadRequestsChangeNothing)
{
    ReaderSimulator simulator(fixtureTag());
    // The write of 8 bytes at 1020 ends at 1028, past the 1024-byte bank, and a bare "E3" lacks
    // its fields; both are refused.
    for (const QByteArray& request : {frames::tagPresence, buildReadFrame(1, 1, 0, 64),
                                      buildWriteFrame(1, 1, 1020, QByteArray("ABCDEFGH")), buildFrame("E3")})
        EXPECT_FALSE(simulator.handleRequest(request).tagChanged);
    // Equality covers the counters too, so a refused write must not bump NS either.
    EXPECT_EQ(simulator.tag(), fixtureTag());
}

TEST(ReaderSimulator, CounterResetZeroesOnlyItsCounter)
{
    ReaderSimulator simulator(fixtureTag());
    EXPECT_TRUE(simulator.handleRequest(frames::counterResetCL).tagChanged);
    EXPECT_EQ(simulator.tag().counter(TagMemory::counterCL), 0u);
    EXPECT_EQ(simulator.tag().counter(TagMemory::counterNS), 7u);
}

// At 19200 baud the reader hears nothing but the switch frame: every other request, a spoiled
// one included, goes unanswered and changes nothing.
TEST(ReaderSimulator, IgnoresEverythingButTheSwitchUntilSwitched)
{
    // Only the start baud changes, so any missing answer below comes from the baud state alone.
    SimulatorSettings settings;
    settings.startBaud = 19200;
    ReaderSimulator simulator(fixtureTag(), settings);
    // The check character is spoiled the same way withBcc does it. This shows that at this rate
    // even a frame that would normally get a NAK gets nothing.
    QByteArray spoilt = frames::tagPresence;
    spoilt[spoilt.size() - 2] = 0x7F;
    for (const QByteArray& request : {frames::baudRateQuery, frames::bracketOpen, frames::tagPresence, spoilt,
                                      frames::counterResetNS, buildWriteFrame(1, 4, 0, QByteArray::fromHex("2C01"))}) {
        const Reply reply = simulator.handleRequest(request);
        EXPECT_TRUE(reply.parts.empty()) << request.toHex().toStdString();
        EXPECT_FALSE(reply.tagChanged);
    }
    // NS is still 7, so the ignored reset and write really did nothing.
    EXPECT_EQ(simulator.tag().counter(TagMemory::counterNS), 7u);
    EXPECT_EQ(simulator.handleRequest(frames::baudRateSwitch).bytes(), answer("2F00"));
    // Byte 8 is the last payload digit after SOH, "FF", STX and "2A00". It now matches the "2A007"
    // that a default-settings simulator gives in the table test.
    EXPECT_EQ(simulator.handleRequest(frames::baudRateQuery).bytes().at(8), '7');
}

// A locked range refuses every write that touches it with the transaction-error answer; reads
// work, and writes beside it too.
TEST(ReaderSimulator, LockedRangeRefusesWritesButNotReads)
{
    SimulatorSettings settings;
    // The rule locks bank 1 from offset 100 for 10 bytes, i.e. offsets 100 to 109.
    settings.faults = {*parseFaultRule("locked:1:100:10")};
    ReaderSimulator simulator(fixtureTag(), settings);
    // Taken before any write so the locked bytes can be compared afterwards.
    const QByteArray before = simulator.tag().bank(1);
    const struct {
        int offset;
        int length;
        bool refused;
    } cases[] = {{90, 10, false}, {90, 11, true}, {100, 1, true}, {109, 4, true}, {110, 4, false}, {0, 64, false}};
    for (const auto& c : cases) {
        const Reply reply = simulator.handleRequest(
            buildWriteFrame(1, 1, std::uint32_t(c.offset), QByteArray(c.length, 'Z')));
        EXPECT_EQ(reply.bytes() == kE302, c.refused) << c.offset << "+" << c.length;
        EXPECT_EQ(reply.tagChanged, !c.refused) << c.offset << "+" << c.length;
    }
    EXPECT_EQ(simulator.tag().bank(1).mid(100, 10), before.mid(100, 10));
    // The read answer carries the data as uppercase hex after "E200", so the expected frame is
    // built the same way.
    EXPECT_EQ(simulator.handleRequest(buildReadFrame(1, 1, 100, 10)).bytes(), answer("E200" + before.mid(100, 10).toHex().toUpper()));
}

TEST(ReaderSimulator, SplitsTheByteStreamAtEachCr)
{
    ReaderSimulator simulator(fixtureTag());
    // Three complete frames joined back to back.
    const QByteArray stream = frames::tagPresence + frames::counterReadNS + frames::baudRateQuery;
    // Cutting the last 4 bytes leaves the third frame without its CR. receive answers only the two
    // completed frames and must keep the partial bytes buffered.
    const std::vector<Reply> first = simulator.receive(stream.left(stream.size() - 4));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].bytes(), answer("E10000000007"));
    // The remaining 4 bytes complete the buffered third frame, which is then answered on its own.
    const std::vector<Reply> rest = simulator.receive(stream.right(4));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].bytes(), answer("2A007"));
}

TEST(ReaderSimulator, DropsALineThatNeverEnds)
{
    ReaderSimulator simulator(fixtureTag());
    // 5000 bytes with no CR must not grow the buffer without bound; the simulator gives one
    // invalid-code answer and drops the line.
    const std::vector<Reply> replies = simulator.receive(QByteArray(5000, 'A'));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes(), kInvalidCode);
    // Exactly one answer for the next frame shows the dropped bytes left nothing behind in the
    // buffer.
    ASSERT_EQ(simulator.receive(frames::tagPresence).size(), 1u);
}

struct TimingCase {
    const char* name;
    TimingProfile profile;
    bool wire;
    QByteArray request;
    std::chrono::microseconds expected;
};

void PrintTo(const TimingCase& value, std::ostream* out)
{
    *out << value.name;
}

class ReaderSimulatorTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ReaderSimulatorTiming, DelaysTheAnswer)
{
    SimulatorSettings settings;
    settings.profile = GetParam().profile;
    settings.wirePacing = GetParam().wire;
    ReaderSimulator simulator(fixtureTag(), settings);
    // totalDelay includes heldBack as well as each part's delay (see LateAnswerIsHeldBackAsSet).
    // No fault is set here, so it is just the profile and wire time.
    EXPECT_EQ(simulator.handleRequest(GetParam().request).totalDelay(), GetParam().expected);
}

const QByteArray kWrite64 = buildWriteFrame(1, 1, 0, QByteArray(64, 'A'));

// The fram read cases fit 45 ms plus 10 ms for each started 16-byte block after the first: 1 or 16
// bytes give 45 ms, 17 give 55 ms, and 64 give 45 + 3 × 10 = 75 ms. The eeprom read matches fram;
// only its writes are slower. Wire pacing adds the line time on top of the profile time.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ReaderSimulatorTiming,
    ::testing::Values(
        TimingCase{"instantRead", TimingProfile::instant, false, buildReadFrame(1, 1, 0, 64), 0us},
        TimingCase{"instantWrite", TimingProfile::instant, false, kWrite64, 0us},
        TimingCase{"framRead1", TimingProfile::fram, false, buildReadFrame(1, 1, 0, 1), 45ms},
        TimingCase{"framRead16", TimingProfile::fram, false, buildReadFrame(1, 1, 0, 16), 45ms},
        TimingCase{"framRead17", TimingProfile::fram, false, buildReadFrame(1, 1, 0, 17), 55ms},
        TimingCase{"framRead64", TimingProfile::fram, false, buildReadFrame(1, 1, 0, 64), 75ms},
        TimingCase{"framWrite2", TimingProfile::fram, false, buildWriteFrame(1, 4, 0, QByteArray::fromHex("0100")), 80ms},
        TimingCase{"framWrite64", TimingProfile::fram, false, kWrite64, 155ms},
        TimingCase{"eepromRead64", TimingProfile::eeprom, false, buildReadFrame(1, 1, 0, 64), 75ms},
        TimingCase{"eepromWrite2", TimingProfile::eeprom, false, buildWriteFrame(1, 4, 0, QByteArray::fromHex("0100")), 100ms},
        TimingCase{"eepromWrite64", TimingProfile::eeprom, false, kWrite64, 340ms},
        TimingCase{"framPresence", TimingProfile::fram, false, frames::tagPresence, 20ms},
        TimingCase{"framBaudQuery", TimingProfile::fram, false, frames::baudRateQuery, 0us},
        // Request and answer, 9 + 27 (27 + 139) bytes of 10 bits at 115200 baud: 3125 us
        // (14409.72 us), rounded up.
        TimingCase{"wirePresence", TimingProfile::instant, true, frames::tagPresence, 3125us},
        TimingCase{"framWireRead64", TimingProfile::fram, true, buildReadFrame(1, 1, 0, 64), 75ms + 14410us}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the kind and the every-N count are set; the other FaultRule fields keep their defaults.
ReaderSimulator faultySimulator(FaultKind kind, int every)
{
    SimulatorSettings settings;
    settings.faults.push_back({kind, every});
    return ReaderSimulator(fixtureTag(), settings);
}

const QByteArray kPresenceAnswer = answer("1800B20123456789ABCD");

TEST(ReaderSimulatorFaults, SilenceOnEveryNthRequestStillCarriesItOut)
{
    ReaderSimulator simulator = faultySimulator(FaultKind::silence, 2);
    // Request 1 is answered; with every = 2 the rule hits requests 2 and 4.
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    const Reply silent = simulator.handleRequest(buildWriteFrame(1, 1, 0, QByteArray("Z")));
    EXPECT_TRUE(silent.parts.empty());
    // The silenced write was still carried out: its "Z" is in bank 1.
    EXPECT_EQ(simulator.tag().bank(1).left(1), "Z");
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    EXPECT_TRUE(simulator.handleRequest(frames::tagPresence).parts.empty());
}

TEST(ReaderSimulatorFaults, WrongCheckCharacterFailsTheCheck)
{
    ReaderSimulator simulator = faultySimulator(FaultKind::badCrc, 1);
    // Same length and a single CR at the end, so only the check character differs from a good
    // answer.
    const QByteArray bad = simulator.handleRequest(frames::tagPresence).bytes();
    EXPECT_EQ(bad.size(), kPresenceAnswer.size());
    EXPECT_TRUE(bad.endsWith('\r'));
    EXPECT_EQ(bad.indexOf('\r'), bad.size() - 1);
    EXPECT_EQ(classifyResponse(bad).status, rsWrongCrc);
    // The check is spoiled on error answers too, not just on successes.
    EXPECT_EQ(classifyResponse(simulator.handleRequest(buildFrame("99")).bytes()).status, rsWrongCrc);
}

// The reader's own time stays as it is; the hold-back comes on top.
TEST(ReaderSimulatorFaults, LateAnswerIsHeldBackAsSet)
{
    SimulatorSettings settings;
    settings.profile = TimingProfile::fram;
    settings.faults = {{FaultKind::late, 2, 600}, {FaultKind::late, 3}};
    ReaderSimulator simulator(fixtureTag(), settings);
    // The rules hold back request 2 (600 ms), request 3 (500 ms, the default), request 4 (600 ms)
    // and request 6 (both rules), and leave requests 1 and 5 alone.
    const Reply onTime = simulator.handleRequest(frames::tagPresence);
    EXPECT_EQ(onTime.heldBack, 0us);
    const Reply late = simulator.handleRequest(frames::tagPresence);
    EXPECT_EQ(late.bytes(), kPresenceAnswer);
    EXPECT_EQ(late.heldBack, 600ms);
    EXPECT_EQ(late.parts.front().delay, onTime.parts.front().delay);
    EXPECT_EQ(late.totalDelay(), 600ms + onTime.totalDelay());
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).heldBack, 500ms);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).heldBack, 600ms);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).heldBack, 0us);
    // Both rules hit request 6: the longer hold-back wins.
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).heldBack, 600ms);
}

TEST(ReaderSimulatorFaults, SplitAnswerComesInTwoParts)
{
    ReaderSimulator simulator = faultySimulator(FaultKind::split, 1);
    const Reply reply = simulator.handleRequest(frames::tagPresence);
    ASSERT_EQ(reply.parts.size(), 2u);
    // The first part has no CR, so a reader of the line sees an incomplete answer until the second
    // part arrives.
    EXPECT_FALSE(reply.parts[0].bytes.contains('\r'));
    EXPECT_EQ(reply.parts[1].delay, ReaderSimulator::kSplitPause);
    EXPECT_EQ(reply.bytes(), kPresenceAnswer);
}

// The copy follows the whole answer, after its own time on the line and the chosen delay.
TEST(ReaderSimulatorFaults, RepeatedAnswerGoesOutTwice)
{
    for (const int delayMs : {0, 250}) {
        SimulatorSettings settings;
        settings.faults = {{FaultKind::repeat, 2, delayMs}};
        ReaderSimulator simulator(fixtureTag(), settings);
        // Request 1 is not a multiple of 2, so it gets one part.
        EXPECT_EQ(simulator.handleRequest(frames::tagPresence).parts.size(), 1u);
        const Reply twice = simulator.handleRequest(frames::tagPresence);
        ASSERT_EQ(twice.parts.size(), 2u);
        EXPECT_EQ(twice.bytes(), kPresenceAnswer + kPresenceAnswer);
        // Without wire pacing the copy takes no line time, so its delay equals the chosen delay
        // exactly.
        EXPECT_EQ(twice.parts[1].delay, std::chrono::milliseconds(delayMs));
    }
}

TEST(ReaderSimulatorFaults, GarbageComesBeforeTheAnswer)
{
    ReaderSimulator simulator = faultySimulator(FaultKind::garbage, 1);
    const QByteArray bytes = simulator.handleRequest(frames::tagPresence).bytes();
    EXPECT_TRUE(bytes.endsWith(kPresenceAnswer));
    EXPECT_GT(bytes.size(), kPresenceAnswer.size());
    // The leading bytes are enough for classifyResponse to report a wrong check for the whole
    // buffer.
    EXPECT_EQ(classifyResponse(bytes).status, rsWrongCrc);
}

TEST(ReaderSimulatorFaults, TagLeavesAfterNRequests)
{
    // With every = 2 the tag answers two requests and is gone from the third onward.
    ReaderSimulator simulator = faultySimulator(FaultKind::tagLeaves, 2);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kE201);
    // Writes get the no-tag write answer once the tag has left.
    EXPECT_EQ(simulator.handleRequest(buildWriteFrame(1, 1, 0, QByteArray("A"))).bytes(), kE301);
    EXPECT_FALSE(simulator.tagInField());
    // Leaving is the simulator's field state; the tag memory's own present flag stays set.
    EXPECT_TRUE(simulator.tag().isPresent());
}

TEST(ReaderSimulatorFaults, EachTagThatComesLeavesAfterNRequestsInTheField)
{
    ReaderSimulator simulator = faultySimulator(FaultKind::tagLeaves, 1);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kE201);
    // A new tag entering the field restarts the count, so it again answers exactly one request
    // before it leaves.
    simulator.exchangeTag(fixtureTag());
    EXPECT_TRUE(simulator.tagInField());
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kPresenceAnswer);
    EXPECT_EQ(simulator.handleRequest(frames::tagPresence).bytes(), kE201);
}

TEST(SimulatorSettings, ParsesFaultRules)
{
    // Each text maps to the rule it must produce. A missing late delay becomes 500 ms and a
    // missing repeat delay becomes 0. A locked rule keeps every = 1 and the default late delay,
    // and takes bank, offset and length from its three numbers.
    const std::pair<const char*, FaultRule> right[] = {
        {"bad-crc:3", {FaultKind::badCrc, 3}},
        {"tag-leaves:10", {FaultKind::tagLeaves, 10}},
        {"late:4", {FaultKind::late, 4, 500}},
        {"late:5:1000", {FaultKind::late, 5, 1000}},
        {"late:1:1", {FaultKind::late, 1, 1}},
        {"repeat:7", {FaultKind::repeat, 7, 0}},
        {"repeat:3:0", {FaultKind::repeat, 3, 0}},
        {"repeat:3:40", {FaultKind::repeat, 3, 40}},
        {"locked:1:194:64", {FaultKind::locked, 1, FaultRule::kDefaultLateMs, 1, 194, 64}},
        {"locked:3:0:1", {FaultKind::locked, 1, FaultRule::kDefaultLateMs, 3, 0, 1}},
    };
    for (const auto& [text, rule] : right)
        EXPECT_EQ(parseFaultRule(text), rule) << text;
    // Refused texts include zero or negative counts, a late delay of 0 (repeat accepts 0), a delay
    // on silence or split, extra fields, a locked length of 0, and empty or non-numeric parts.
    for (const char* wrong : {"late", "late:0", "late:-1", "late:x", "loud:2", "split:2:3", "", "late:2:0", "late:2:-5",
                              "late:2:x", "late:2:", "late::600", "late:2:600:1", "silence:2:600", "locked:1:0",
                              "locked:1:0:0", "locked:-1:0:4", "locked:1:x:4", "locked:1:0:4:5", "repeat",
                              "repeat:0", "repeat:2:-1", "repeat:2:x", "repeat:2:5:5"})
        EXPECT_FALSE(parseFaultRule(wrong)) << wrong;
}

} // namespace
} // namespace korvane
