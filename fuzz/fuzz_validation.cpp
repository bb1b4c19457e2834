// The cell check of every catalogue row, then encoding of what it accepted.
#include "tagdata/catalogue.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"
#include "tagdata/validation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int index = data[0] % korvane::kParameterCount;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const bool accepted = korvane::validateParameterText(index, text, [](const QString&) {});
    if (!accepted || korvane::parameterDef(index).kind == korvane::pkCounter || index >= korvane::piCODE)
        return 0;
    try {
        korvane::encodeParameterText(index, text);
    } catch (const korvane::ConversionError&) {
    }
    return 0;
}
