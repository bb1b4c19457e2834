// Answer checking for every request shape, and the typed data taken from an accepted answer.
#include "reader/answer.h"
#include "reader/reader_link.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace korvane;

// An accepted answer always has the shape its parser needs.
void parseAccepted(const QByteArray& answer, const AnswerExpectation& expected)
{
    // Only answers that checkAnswer accepts are parsed; std::abort flags an accepted answer whose
    // parser disagrees with it.
    if (checkAnswer(answer, expected).status != rsOk)
        return;
    switch (expected.shape) {
    case AnswerShape::Presence:
        // An accepted presence answer must carry a UID of exactly 14 characters.
        if (parsePresence(answer).tagUId.size() != 14)
            std::abort();
        break;
    case AnswerShape::BaudDigit:
        if (parseBaudDigit(answer) < 0 || parseBaudDigit(answer) > 9)
            std::abort();
        break;
    case AnswerShape::Counter:
        // No try block here, so an accepted counter answer that fails to decode escapes as an
        // exception and ends the run as a finding.
        decodeParameterHex(piCL, parseCounterHex(answer));
        break;
    case AnswerShape::BlockData:
        // The block hex is two characters per data byte, so blockData(2) must give 4 characters.
        if (parseBlockHex(answer).size() != 2 * expected.dataBytes)
            std::abort();
        if (expected.dataBytes == kPartEntryLength) {
            // A ConversionError is allowed here, because an accepted block of the right length
            // need not hold a valid part entry.
            try {
                decomposePartEntry(parseBlockHex(answer));
            } catch (const ConversionError&) {
            }
        }
        break;
    case AnswerShape::Acknowledgement:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), int(size));
    // Every input is checked against all seven expectations, including blocks of 2 bytes, the
    // part-entry length and 64 bytes.
    const AnswerExpectation expectations[] = {
        {AnswerShape::Presence}, {AnswerShape::BaudDigit}, {AnswerShape::Counter},
        AnswerExpectation::blockData(2), AnswerExpectation::blockData(kPartEntryLength),
        AnswerExpectation::blockData(64), {AnswerShape::Acknowledgement},
    };
    for (const AnswerExpectation& expected : expectations)
        parseAccepted(answer, expected);
    return 0;
}
