#include "sim/reader_simulator.h"

#include "sim/answer_frames.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <optional>

Q_LOGGING_CATEGORY(lcSimulator, "korvane.sim")

namespace korvane {

using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

constexpr char kEtx = 0x03;
constexpr char kCr = 0x0D;
// SOH "FF" STX, two command characters, ETX, check, CR.
constexpr int kShortestRequest = 9;
// A line that never ends is dropped instead of growing without bound.
constexpr int kLongestRequest = 4096;
constexpr int kWireBaud = 115200;
constexpr int kBitsPerByte = 10;
constexpr int kTagBlock = 16;
// Bytes that come before an answer under the garbage fault; their XOR (0x81) spoils any check.
const QByteArray kGarbage("\xFF\x7E\x00", 3);

const QByteArray kBracketOpen("FF781000000101");
const QByteArray kBracketClose("FF781000000100");
const QByteArray kBaudSwitch("FF781001000100");

bool isHex(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::uint32_t hexValue(const QByteArray& digits)
{
    return digits.toUInt(nullptr, 16);
}

// Fields of "E2"/"E3": area (6 digits) "30" bank (2) offset (4) length (4).
std::optional<BlockAddress> parseBlockAddress(const QByteArray& fields)
{
    const QByteArray address = fields.left(18);
    if (address.size() != 18 || !isHex(address) || address.mid(6, 2) != "30")
        return std::nullopt;
    return BlockAddress{hexValue(address.mid(0, 6)), hexValue(address.mid(8, 2)), hexValue(address.mid(10, 4)),
                        hexValue(address.mid(14, 4))};
}

// "00" is CL, "01" is NS.
std::optional<TagMemory::Counter> parseCounter(const QByteArray& fields)
{
    if (fields == "00")
        return TagMemory::counterCL;
    if (fields == "01")
        return TagMemory::counterNS;
    return std::nullopt;
}

int startedBlocks(int length)
{
    return std::max(1, (length + kTagBlock - 1) / kTagBlock);
}

} // namespace

QByteArray Reply::bytes() const
{
    QByteArray joined;
    for (const AnswerPart& part : parts)
        joined += part.bytes;
    return joined;
}

microseconds Reply::totalDelay() const
{
    microseconds total = heldBack;
    for (const AnswerPart& part : parts)
        total += part.delay;
    return total;
}

ReaderSimulator::ReaderSimulator(TagMemory tag, SimulatorSettings settings)
    : tag_(std::move(tag)), settings_(std::move(settings))
{
}

std::vector<Reply> ReaderSimulator::receive(const QByteArray& bytes)
{
    std::vector<Reply> replies;
    for (const QByteArray& request : takeRequests(bytes))
        replies.push_back(handleRequest(request));
    return replies;
}

std::vector<QByteArray> ReaderSimulator::takeRequests(const QByteArray& bytes)
{
    std::vector<QByteArray> requests;
    pending_ += bytes;
    for (qsizetype end = pending_.indexOf(kCr); end >= 0; end = pending_.indexOf(kCr)) {
        requests.push_back(pending_.left(end + 1));
        pending_.remove(0, end + 1);
    }
    if (pending_.size() > kLongestRequest) {
        qCWarning(lcSimulator) << "Dropping" << pending_.size() << "bytes received without a CR";
        pending_.clear();
        requests.push_back(QByteArray());
    }
    return requests;
}

TagMemory ReaderSimulator::exchangeTag(TagMemory next)
{
    std::swap(tag_, next);
    requestsBeforeTag_ = requestCount_;
    visit_ = {};
    return next;
}

bool ReaderSimulator::isPresenceRequest(const QByteArray& request)
{
    return request.size() == kShortestRequest && request.mid(4, 2) == "18";
}

bool ReaderSimulator::tagInField() const
{
    if (!tag_.isPresent())
        return false;
    return std::none_of(settings_.faults.begin(), settings_.faults.end(), [this](const FaultRule& rule) {
        return rule.kind == FaultKind::tagLeaves && requestCount_ - requestsBeforeTag_ > rule.every;
    });
}

Reply ReaderSimulator::handleRequest(const QByteArray& request)
{
    ++requestCount_;
    Outcome outcome = dispatch(request);
    // The tag stored the frame and left before its answer: the reader says no tag took it.
    const bool stored = outcome.answer == sim::envelope("E300") || outcome.answer == sim::envelope("E000");
    if (stored && faultDue(FaultKind::storedNoTag))
        outcome.answer = sim::errorAnswer("E301");
    Reply reply;
    reply.tagChanged = outcome.changed;
    // Nothing to answer: silence.
    if (outcome.answer.isEmpty())
        return reply;
    // On a real line the request's own bytes arrive before the reader can start on it.
    const int lineBytes = static_cast<int>(request.size() + outcome.answer.size());
    const int answerBytes = static_cast<int>(outcome.answer.size());
    reply.parts.push_back({outcome.work + wireTime(lineBytes), outcome.answer, wireTime(answerBytes)});
    return applyFaults(std::move(reply));
}

// Framing first (check character, then envelope), then the command.
ReaderSimulator::Outcome ReaderSimulator::dispatch(const QByteArray& request)
{
    const qsizetype size = request.size();
    // A reader still at 19200 baud hears the switch frame and nothing else.
    if (!at115200() && !(size > 7 && request.mid(4, size - 7) == "2F" + kBaudSwitch))
        return {};
    if (size < 3 || !request.endsWith(kCr))
        return {sim::invalidCodeAnswer()};
    if (request[size - 2] != sim::readerBcc(request.left(size - 2)))
        return {sim::nakAnswer()};
    if (size < kShortestRequest || !request.startsWith(QByteArray("\x01" "FF\x02")) || request[size - 3] != kEtx)
        return {sim::invalidCodeAnswer()};
    const QByteArray payload = request.mid(4, size - 7);
    const QByteArray command = payload.left(2);
    const QByteArray fields = payload.mid(2);
    if (command == "18" && fields.isEmpty())
        return presence();
    if (command == "2A" && fields.isEmpty())
        return baudRateQuery();
    if (command == "2F")
        return configuration(fields);
    if (command == "E1")
        return counterRead(fields);
    if (command == "E0")
        return counterReset(fields);
    if (command == "E2")
        return blockRead(fields);
    if (command == "E3")
        return blockWrite(fields);
    return {sim::invalidCodeAnswer()};
}

// 01 46 46 02 "1800" type UID 03 check 0D: 27 characters, type at 9-10, UID at 11-24.
ReaderSimulator::Outcome ReaderSimulator::presence() const
{
    if (!tagInField())
        return {sim::errorAnswer("E201"), detectionTime()};
    return {sim::envelope("1800" + tag_.tagType() + tag_.uid()), detectionTime()};
}

// Character 9 is the rate digit: 7 means 115200.
ReaderSimulator::Outcome ReaderSimulator::baudRateQuery() const
{
    return {sim::envelope(at115200() ? "2A007" : "2A004")};
}

// Bracket open/close and the switch to 115200 baud.
ReaderSimulator::Outcome ReaderSimulator::configuration(const QByteArray& fields)
{
    if (fields == kBaudSwitch)
        switchedTo115200_ = true;
    else if (fields == kBracketClose)
        visit_.bracketClosed(requestCount_);
    else if (fields != kBracketOpen)
        return {sim::invalidCodeAnswer()};
    return {sim::envelope("2F00")};
}

// "E100" + the counter as 8 hex digits, most significant first.
ReaderSimulator::Outcome ReaderSimulator::counterRead(const QByteArray& fields) const
{
    const auto counter = parseCounter(fields);
    if (!counter)
        return {sim::invalidCodeAnswer()};
    if (!tagInField())
        return {sim::errorAnswer("E201"), detectionTime()};
    const QByteArray digits = QByteArray::number(tag_.counter(*counter), 16).toUpper().rightJustified(8, '0');
    return {sim::envelope("E100" + digits), readTime(4)};
}

ReaderSimulator::Outcome ReaderSimulator::counterReset(const QByteArray& fields)
{
    const auto counter = parseCounter(fields);
    if (!counter)
        return {sim::invalidCodeAnswer()};
    if (!tagInField())
        return {sim::errorAnswer("E301"), detectionTime()};
    const bool changed = tag_.counter(*counter) != 0;
    tag_.setCounter(*counter, 0);
    return {sim::envelope("E000"), writeTime(4), changed};
}

// "E200" + 2*length hex digits in tag order.
ReaderSimulator::Outcome ReaderSimulator::blockRead(const QByteArray& fields)
{
    const auto address = parseBlockAddress(fields);
    if (!address || fields.size() != 18)
        return {sim::invalidCodeAnswer()};
    if (!tagInField())
        return {sim::errorAnswer("E201"), detectionTime()};
    const auto data = tag_.read(address->area, address->bank, address->offset, address->length);
    if (!data)
        return {sim::errorAnswer("E202"), detectionTime()};
    visit_.read(*address, requestCount_);
    return {sim::envelope("E200" + data->toHex().toUpper()), readTime(static_cast<int>(data->size()))};
}

// The address fields followed by exactly 2*length hex digits; every write is one writing cycle.
ReaderSimulator::Outcome ReaderSimulator::blockWrite(const QByteArray& fields)
{
    const auto address = parseBlockAddress(fields);
    const QByteArray digits = fields.mid(18);
    if (!address || !isHex(digits) || static_cast<std::uint64_t>(digits.size()) != 2ull * address->length)
        return {sim::invalidCodeAnswer()};
    if (!tagInField())
        return {sim::errorAnswer("E301"), detectionTime()};
    if (isLocked(*address) || !tag_.write(address->area, address->bank, address->offset, QByteArray::fromHex(digits)))
        return {sim::errorAnswer("E302"), detectionTime()};
    const TagMemory::Counter ns = TagMemory::counterNS;
    tag_.setCounter(ns, tag_.counter(ns) + 1);
    visit_.wrote(*address, requestCount_);
    return {sim::envelope("E300"), writeTime(static_cast<int>(address->length)), true};
}

bool ReaderSimulator::at115200() const
{
    return settings_.startBaud == 115200 || switchedTo115200_;
}

// A write that touches a locked range is refused as a whole.
bool ReaderSimulator::isLocked(const BlockAddress& address) const
{
    return std::any_of(settings_.faults.begin(), settings_.faults.end(), [&](const FaultRule& rule) {
        const std::uint64_t start = address.offset;
        const std::uint64_t end = start + address.length;
        return rule.kind == FaultKind::locked && std::uint32_t(rule.bank) == address.bank
            && start < std::uint64_t(rule.offset) + std::uint64_t(rule.length) && std::uint64_t(rule.offset) < end;
    });
}

// Detection, 25 ms for the first 16 bytes, 10 ms per further started block of 16.
microseconds ReaderSimulator::readTime(int length) const
{
    if (settings_.profile == TimingProfile::instant)
        return 0us;
    return detectionTime() + 25ms + 10ms * (startedBlocks(length) - 1);
}

// Detection, then the first block and every further started block: 60 + 25 ms each on
// FRAM, 80 + 80 ms each on EEPROM.
microseconds ReaderSimulator::writeTime(int length) const
{
    const int further = startedBlocks(length) - 1;
    switch (settings_.profile) {
    case TimingProfile::instant:
        return 0us;
    case TimingProfile::fram:
        return detectionTime() + 60ms + 25ms * further;
    case TimingProfile::eeprom:
        return detectionTime() + 80ms + 80ms * further;
    }
    return 0us;
}

microseconds ReaderSimulator::detectionTime() const
{
    return settings_.profile == TimingProfile::instant ? 0us : microseconds(20ms);
}

// 10 bits per byte at 115200 baud, rounded up to whole microseconds.
microseconds ReaderSimulator::wireTime(int bytes) const
{
    if (!settings_.wirePacing)
        return 0us;
    const long long bits = static_cast<long long>(bytes) * kBitsPerByte;
    return microseconds((bits * 1'000'000 + kWireBaud - 1) / kWireBaud);
}

bool ReaderSimulator::ruleDue(const FaultRule& rule) const
{
    return requestCount_ % rule.every == 0;
}

bool ReaderSimulator::faultDue(FaultKind kind) const
{
    return std::any_of(settings_.faults.begin(), settings_.faults.end(),
                       [&](const FaultRule& rule) { return rule.kind == kind && ruleDue(rule); });
}

// The request has been carried out; a fault only spoils how its answer reaches the line.
Reply ReaderSimulator::applyFaults(Reply reply) const
{
    AnswerPart& answer = reply.parts.front();
    if (faultDue(FaultKind::badCrc))
        answer.bytes = sim::withWrongBcc(answer.bytes);
    if (faultDue(FaultKind::garbage))
        answer.bytes.prepend(kGarbage);
    // Of several late rules due at once, the longest hold-back wins.
    for (const FaultRule& rule : settings_.faults) {
        if (rule.kind == FaultKind::late && ruleDue(rule))
            reply.heldBack = std::max<microseconds>(reply.heldBack, std::chrono::milliseconds(rule.delayMs));
    }
    if (faultDue(FaultKind::split)) {
        const qsizetype half = answer.bytes.size() / 2;
        AnswerPart rest{kSplitPause, answer.bytes.mid(half)};
        answer.bytes.truncate(half);
        reply.parts.push_back(rest);
    }
    // The whole answer again, as a noisy line or a restarted reader may send it.
    for (const FaultRule& rule : settings_.faults) {
        if (rule.kind == FaultKind::repeat && ruleDue(rule)) {
            const QByteArray copy = reply.bytes();
            const microseconds onLine = wireTime(static_cast<int>(copy.size()));
            reply.parts.push_back({std::chrono::milliseconds(rule.delayMs) + onLine, copy, onLine});
            break;
        }
    }
    if (faultDue(FaultKind::silence))
        reply.parts.clear();
    return reply;
}

} // namespace korvane
