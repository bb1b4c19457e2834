/*
 * Builds the demonstration TagMemory by turning each value into bytes and writing it with
 * TagMemory::write into area kArea at a fixed bank and offset. demoTag sets the identity and fills
 * bank 1 with texts, a date-version field, integers and the link. It puts a second date-version
 * field in bank 2, the ID in bank 4 and the part list in bank 3, then sets two counters. In bank 1
 * the fields follow one another without overlap: 0-20, 20-148, 148-153, 153-156 and 156-194, then
 * the link chunks.
 */
#include "sim/demo_tag.h"

#include <initializer_list>

namespace korvane {

namespace {

constexpr std::uint32_t kArea = TagMemory::kArea;
constexpr int kPartEntrySize = 24;
constexpr int kPartCodeSize = 20;
constexpr std::uint32_t kLinkChunk = 64;

void putText(TagMemory& tag, std::uint32_t bank, std::uint32_t offset, const QByteArray& text, int length)
{
    // Pads with zero bytes up to length and, with truncate set, cuts longer text, so the field
    // always takes exactly length bytes.
    tag.write(kArea, bank, offset, text.leftJustified(length, '\0', true));
}

// Least significant byte first, as the tool stores its integers.
void putInteger(TagMemory& tag, std::uint32_t bank, std::uint32_t offset, std::int32_t value, int length)
{
    QByteArray bytes;
    // For example, 1875 in two bytes is 0x0753, written as 53 07; -124 is taken as 0xFFFFFF84 and
    // written as 84 FF.
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
    tag.write(kArea, bank, offset, bytes);
}

// 12-03-2024 version 3 is stored as the bytes 20 24 03 12 03.
void putDateVersion(TagMemory& tag, std::uint32_t bank, std::uint32_t offset, const char* yyyymmddvv)
{
    // Each pair of hex digits becomes one byte, so the ten digits fill five bytes.
    tag.write(kArea, bank, offset, QByteArray::fromHex(yyyymmddvv));
}

// Link travels in 64-byte chunks that start at 194, 258 and 386 (start + 32*k*(k+1)).
void putLink(TagMemory& tag, const QByteArray& link)
{
    // The link is padded or cut to 192 bytes; chunk k holds bytes 64k to 64k+63 of it.
    const QByteArray padded = link.leftJustified(3 * kLinkChunk, '\0', true);
    for (std::uint32_t k = 0; k < 3; ++k)
        tag.write(kArea, 1, 194 + 32 * k * (k + 1), padded.mid(static_cast<int>(k * kLinkChunk), kLinkChunk));
}

std::uint8_t swapNibbles(std::uint32_t byte)
{
    return static_cast<std::uint8_t>(((byte & 0x0F) << 4) | ((byte >> 4) & 0x0F));
}

// Edition "A".."Z" is 1..26, "AA".."AZ" 27..52, "BA".."BK" 53..63.
int editionNumber(const QByteArray& edition)
{
    // Expects one or two capital letters; for example, BJ gives 2*26 + 10 = 62.
    const int last = edition.back() - 'A' + 1;
    return edition.size() == 1 ? last : (edition.front() - 'A' + 1) * 26 + last;
}

struct DemoPart {
    const char* code;
    int quantity;
    const char* edition;
};

// 20 bytes of code, the packed word W = edition*1024 + quantity with each byte's digits exchanged, 2 zero bytes.
QByteArray partEntry(const DemoPart& part)
{
    // For example, quantity 2 of edition BJ gives 62*1024 + 2 = 0xF802, stored as 8F 20;
    // quantities below 1024 stay clear of the edition bits.
    const std::uint32_t word = static_cast<std::uint32_t>(editionNumber(part.edition) * 1024 + part.quantity);
    QByteArray entry = QByteArray(part.code).leftJustified(kPartCodeSize, '\0', true);
    entry.append(static_cast<char>(swapNibbles(word >> 8)));
    entry.append(static_cast<char>(swapNibbles(word & 0xFF)));
    return entry.leftJustified(kPartEntrySize, '\0');
}

void putPartList(TagMemory& tag)
{
    const std::initializer_list<DemoPart> parts = {
        {"BRG-6205-2RS", 4, "A"},     {"SEAL-35x52x7", 2, "B"},   {"SHAFT-IN-GX40", 1, "C"},
        {"SHAFT-OUT-GX40", 1, "AB"},  {"GEAR-Z17-M2", 1, "D"},    {"GEAR-Z53-M2", 1, "D"},
        {"SCREW-M8x25-8.8", 12, "A"}, {"OIL-PLUG-M16", 2, "BJ"},
    };
    // The eight 24-byte entries fill bank 3 from byte 0 to byte 192.
    std::uint32_t offset = 0;
    for (const DemoPart& part : parts) {
        tag.write(kArea, 3, offset, partEntry(part));
        offset += kPartEntrySize;
    }
}

void putBank1Numbers(TagMemory& tag)
{
    putInteger(tag, 1, 153, 2000000, 3); // CT
    // offset, stored integer: M 18.75 kg, dimensions in 0.1 mm, inertia in 0.1 kg cm^2,
    // centre of mass in 0.1 mm, angles in 0.0001 rad.
    const std::initializer_list<std::pair<std::uint32_t, std::int32_t>> words = {
        {156, 1875},  {158, 4200},   {160, 3105}, {162, 2650},  {164, 15203}, {166, 11897},
        {168, 9642},  {170, -124},   {172, 38},   {174, -451},  {176, 1234},  {178, -412},
        {180, 15708}, {182, 4200},   {184, 3105}, {186, 2650},  {188, 0},     {190, -15708},
        {192, 31416},
    };
    for (const auto& [offset, value] : words)
        putInteger(tag, 1, offset, value, 2);
}

} // namespace

TagMemory demoTag()
{
    TagMemory tag;
    tag.setIdentity("A5", "E00401508C3D27");
    putText(tag, 1, 0, "Gearbox housing GX40", 20);
    putText(tag, 1, 20,
            "Cast aluminium housing of the GX-40 two-stage helical gearbox - machined and painted RAL 7035", 128);
    putDateVersion(tag, 1, 148, "2024031203");
    putBank1Numbers(tag);
    putLink(tag, "\\\\fileserver\\parts\\GX-40\\docs");
    putDateVersion(tag, 2, 0, "2022090501");
    putInteger(tag, 4, 0, 42, 2); // ID
    putPartList(tag);
    tag.setCounter(TagMemory::counterCL, 153872);
    tag.setCounter(TagMemory::counterNS, 12);
    return tag;
}

} // namespace korvane
