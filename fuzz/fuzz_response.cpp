// Answer classification and the data taken from identification, counter and block answers.
#include "reader/frame.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), int(size));
    const auto check = korvane::classifyResponse(answer);
    if (check.status != korvane::rsOk)
        return 0;
    const QString payload = QString::fromLatin1(answer.mid(8));
    try {
        korvane::decodeParameterHex(korvane::piCL, payload.left(8));
    } catch (const korvane::ConversionError&) {
    }
    try {
        korvane::decomposePartEntry(payload.left(48));
    } catch (const korvane::ConversionError&) {
    }
    return 0;
}
