/*
 * Moves a list of tag memories through a ReaderSimulator's field one tag at a time. create builds
 * each tag (blank or demo data, with the given UID) and, when a folder is given, loads its image
 * or saves a first one. update runs before each request. It picks the due tag by time, by request
 * count, or with leaveAfterVerify by what the simulator did with the current tag. It then swaps
 * that tag into the simulator and stores the memory that comes back into the slot of the tag that
 * left, so its changes last. start_ is set by the first update.
 */
#include "sim/tag_sequence.h"

#include "sim/demo_tag.h"
#include "sim/reader_simulator.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

// Put into the field between tags and after the last one, so the simulator sees no tag there.
TagMemory absentTag()
{
    TagMemory tag;
    tag.setPresent(false);
    return tag;
}

} // namespace

std::optional<QByteArray> parseSequenceUid(const QString& text)
{
    // The length is checked on the text; "0123456789abcd" is returned as "0123456789ABCD".
    const QByteArray uid = text.toLatin1().toUpper();
    const bool hex = std::all_of(uid.begin(), uid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (text.size() != TagMemory::kUidLength || !hex)
        return std::nullopt;
    return uid;
}

std::optional<TagSequence> TagSequence::create(const QStringList& uids, Timing timing, const QString& folder,
                                               bool demo, QString* error)
{
    // Built with the folder first, so imagePath can name each image during the loop.
    TagSequence sequence({}, timing, folder);
    for (const QString& text : uids) {
        const std::optional<QByteArray> uid = parseSequenceUid(text);
        if (!uid) {
            *error = QString("Wrong tag UID '%1': 14 hexadecimal digits").arg(text);
            return std::nullopt;
        }
        TagMemory tag = demo ? demoTag() : TagMemory();
        // Keeps the type of the blank or demo tag and replaces only the UID.
        tag.setIdentity(tag.tagType(), *uid);
        if (!folder.isEmpty()) {
            const QString path = sequence.imagePath(tag);
            // An existing image is loaded; a missing one is written once from the new tag. A
            // broken image or a failed save ends creation, with *error set by load or save.
            std::optional<TagMemory> stored = QFileInfo::exists(path) ? TagMemory::load(path, error) : tag;
            if (!stored || (!QFileInfo::exists(path) && !stored->save(path, error)))
                return std::nullopt;
            tag = *stored;
        }
        // An image may hold present false, but every tag of the sequence enters the field present.
        tag.setPresent(true);
        sequence.tags_.push_back(std::move(tag));
    }
    return sequence;
}

TagSequence::TagSequence(std::vector<TagMemory> tags, Timing timing, QString folder)
    : tags_(std::move(tags)), timing_(timing), folder_(std::move(folder))
{
}

std::optional<std::size_t> TagSequence::tagAt(Clock::time_point at) const
{
    if (!start_ || at < *start_)
        return std::nullopt;
    const auto period = timing_.dwell + timing_.gap;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(at - *start_);
    // With dwell 4000 and gap 2000, 13000 ms gives index 2 and remainder 1000, inside the dwell,
    // so tag 2. 10500 ms gives index 1 and remainder 4500, in the gap, so nothing.
    const auto index = std::size_t(elapsed / period);
    if (index >= tags_.size() || elapsed % period >= timing_.dwell)
        return std::nullopt;
    return index;
}

std::optional<std::size_t> TagSequence::tagAtRequest(int requests) const
{
    const int period = timing_.dwellRequests + timing_.gapRequests;
    const auto index = std::size_t(requests / period);
    // With dwellRequests 3 and gapRequests 1, request 5 gives tag 1 (5 % 4 = 1) and request 7
    // gives nothing (7 % 4 = 3).
    if (index >= tags_.size() || requests % period >= timing_.dwellRequests)
        return std::nullopt;
    return index;
}

void TagSequence::update(ReaderSimulator& simulator, Clock::time_point at, const QByteArray& request)
{
    if (!start_)
        start_ = at;
    std::optional<std::size_t> due;
    if (timing_.leaveAfterVerify)
        due = tagByVisit(simulator, request);
    else
        due = timing_.dwellRequests > 0 ? tagAtRequest(simulator.requestCount()) : tagAt(at);
    // Nothing changes while the same tag stays. With no tag due and none in the field, an absent
    // tag is put in again, and the memory returned is dropped because it has no slot.
    if (due == inField_ && inField_)
        return;
    // The memory that comes back carries what the reader wrote. It goes back into the slot of the
    // tag that was in the field, and inField_ is read before it is replaced.
    TagMemory leaving = simulator.exchangeTag(due ? tags_[*due] : absentTag());
    if (inField_)
        tags_[*inField_] = std::move(leaving);
    inField_ = due;
}

std::optional<std::size_t> TagSequence::tagByVisit(const ReaderSimulator& simulator, const QByteArray& request)
{
    const bool presence = ReaderSimulator::isPresenceRequest(request);
    if (inField_) {
        // A leaving tag resets the count of empty presence requests. If this request is a presence
        // request, it counts as the first one below.
        if (!leaves(simulator, presence))
            return inField_;
        emptyPresence_ = 0;
    } else if (next_ < tags_.size() && (next_ == 0 || (presence && emptyPresence_ >= timing_.gapRequests))) {
        enteredAt_ = simulator.requestCount();
        return next_++;
    }
    if (presence)
        ++emptyPresence_;
    return std::nullopt;
}

bool TagSequence::leaves(const ReaderSimulator& simulator, bool presence) const
{
    const int requests = simulator.requestCount();
    // A tag the simulator no longer has in its field, as after the tag-leaves fault, leaves at
    // once.
    if (!simulator.tagInField())
        return true;
    const FieldVisit& visit = simulator.visit();
    if (const std::optional<int> done = visit.doneAt())
        return presence && requests - *done >= timing_.lingerRequests;
    // Otherwise the tag leaves after dwellRequests requests without an access. Entered at 10, last
    // accessed at 12, with dwellRequests 5, it leaves at request 17.
    return requests - std::max(enteredAt_, visit.lastAccess().value_or(0)) >= timing_.dwellRequests;
}

bool TagSequence::save(const TagMemory& tag, QString* error) const
{
    // Without a folder there is nothing to write, and the result is true.
    return folder_.isEmpty() || tag.save(imagePath(tag), error);
}

QString TagSequence::imagePath(const TagMemory& tag) const
{
    return QDir(folder_).filePath(QString::fromLatin1(tag.uid()) + ".tag");
}

} // namespace korvane
