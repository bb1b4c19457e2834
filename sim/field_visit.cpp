/*
 * wrote adds every byte of a block to unread_ and clears both marks; read erases the bytes it
 * covers and sets verifiedAt_ once none remain; bracketClosed then sets doneAt_ only once.
 */
#include "sim/field_visit.h"

namespace korvane {

void FieldVisit::wrote(const BlockAddress& address, int request)
{
    lastAccess_ = request;
    // A zero-length write still counts as an access but leaves both marks as they were.
    if (address.length == 0)
        return;
    for (std::uint64_t byte = address.offset; byte < std::uint64_t(address.offset) + address.length; ++byte)
        unread_.insert({address.area, address.bank, byte});
    verifiedAt_.reset();
    doneAt_.reset();
}

void FieldVisit::bracketClosed(int request)
{
    if (verifiedAt_ && !doneAt_)
        doneAt_ = request;
}

void FieldVisit::read(const BlockAddress& address, int request)
{
    lastAccess_ = request;
    if (unread_.empty())
        return;
    const auto first = unread_.lower_bound({address.area, address.bank, address.offset});
    const auto last = unread_.lower_bound({address.area, address.bank, std::uint64_t(address.offset) + address.length});
    unread_.erase(first, last);
    if (unread_.empty())
        verifiedAt_ = request;
}

} // namespace korvane
