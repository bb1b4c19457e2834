// The shared check of every catalogue row, then encoding of what it accepted.
#include "tagdata/catalogue.h"
#include "tagdata/conversions.h"
#include "tagdata/validation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace korvane;
    if (size < 1)
        return 0;
    const int index = data[0] % kParameterCount;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const bool accepted = checkParameterText(index, text, [](const QString&) {});
    if (!accepted || parameterDef(index).kind == pkCounter)
        return 0;
    // Whatever the check accepts, the write encodes: a ConversionError escaping is a finding.
    if (index == piQNT)
        composePartEntry({QStringLiteral("X"), text, QStringLiteral("A")});
    else if (index == piEDT)
        composePartEntry({QStringLiteral("X"), QString(), text});
    else
        encodeParameterText(index, text);
    return 0;
}
