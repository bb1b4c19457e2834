#include "sim/answer_frames.h"

namespace korvane::sim {

namespace {
constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kNak = 0x15;
constexpr char kCr = 0x0D;
} // namespace

// XOR of every byte; 1, 4 and 13 are raised by one so the check is never SOH, EOT or CR.
char readerBcc(const QByteArray& text)
{
    unsigned char check = 0;
    for (char c : text)
        check ^= static_cast<unsigned char>(c);
    if (check == 0x01 || check == 0x04 || check == 0x0D)
        ++check;
    return static_cast<char>(check);
}

QByteArray envelope(const QByteArray& payload)
{
    QByteArray frame;
    frame.append(kSoh).append("FF").append(kStx).append(payload).append(kEtx);
    frame.append(readerBcc(frame));
    return frame.append(kCr);
}

QByteArray nakAnswer()
{
    QByteArray frame;
    frame.append(kSoh).append("FF").append(kNak);
    frame.append(readerBcc(frame));
    return frame.append(kCr);
}

QByteArray invalidCodeAnswer()
{
    return envelope("0000000000");
}

QByteArray errorAnswer(const char* code)
{
    return envelope(code);
}

// Flipping bit 5 changes the check; a result of CR is moved off so that the answer still ends at its CR.
QByteArray withWrongBcc(const QByteArray& answer)
{
    QByteArray wrong = answer;
    if (wrong.size() >= 2) {
        char& check = wrong[wrong.size() - 2];
        check = static_cast<char>(check ^ 0x20);
        if (check == kCr)
            check = static_cast<char>(check ^ 0x40);
    }
    return wrong;
}

} // namespace korvane::sim
