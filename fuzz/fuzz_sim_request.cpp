// The simulated reader's request parser over arbitrary bytes from the line: every answer is a
// well-formed frame, and bytes fed one at a time give the same answers as fed at once.
#include "reader/frame.h"
#include "sim/demo_tag.h"
#include "sim/reader_simulator.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using korvane::Reply;

// Lines up to this length are never dropped for want of a CR, however they are cut.
constexpr std::size_t kUncutLine = 4096;

void checkAnswers(const std::vector<Reply>& replies)
{
    for (const Reply& reply : replies) {
        const QByteArray answer = reply.bytes();
        if (!answer.endsWith('\r') || korvane::classifyResponse(answer).status == korvane::rsWrongCrc)
            std::abort();
    }
}

bool sameTag(const korvane::TagMemory& a, const korvane::TagMemory& b)
{
    for (int bank = 1; bank <= korvane::TagMemory::kBankCount; ++bank)
        if (a.bank(bank) != b.bank(bank))
            return false;
    return true;
}

bool sameReplies(const std::vector<Reply>& a, const std::vector<Reply>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].bytes() != b[i].bytes() || a[i].tagChanged != b[i].tagChanged)
            return false;
    return true;
}

} // namespace

// Dropped lines log a warning each; the fuzzer would only measure the terminal.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const korvane::TagMemory demo = korvane::demoTag();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    korvane::ReaderSimulator whole(demo);
    const std::vector<Reply> replies = whole.receive(bytes);
    checkAnswers(replies);
    if (size > kUncutLine)
        return 0;
    korvane::ReaderSimulator byByte(demo);
    std::vector<Reply> pieces;
    for (const char byte : bytes)
        for (Reply& reply : byByte.receive(QByteArray(1, byte)))
            pieces.push_back(std::move(reply));
    if (!sameReplies(replies, pieces) || !sameTag(whole.tag(), byByte.tag()))
        std::abort();
    return 0;
}
