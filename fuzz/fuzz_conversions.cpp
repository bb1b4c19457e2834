// Hex decoding and part-entry unpacking of every catalogue row, and encoding back.
#include "tagdata/catalogue.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the catalogue row and the rest is the text, so an empty input has
    // nothing to test.
    if (size < 1)
        return 0;
    // The modulo keeps any byte value within the catalogue's rows.
    const int index = data[0] % korvane::kParameterCount;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), int(size - 1));
    try {
        const QString shown = korvane::decodeParameterHex(index, text);
        // Rows of kind pkCounter are only decoded; the others are also encoded back. A
        // ConversionError is an expected outcome and is swallowed.
        if (korvane::parameterDef(index).kind != korvane::pkCounter)
            korvane::encodeParameterText(index, shown);
    } catch (const korvane::ConversionError&) {
    }
    // This has its own try, so that text rejected by the decoder above still reaches
    // unpackQuantityEdition.
    try {
        korvane::unpackQuantityEdition(text);
    } catch (const korvane::ConversionError&) {
    }
    return 0;
}
