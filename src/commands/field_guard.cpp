/*
 * Checks between write frames, with presence requests, that the tag in the field is still the one
 * being written, and ends a write by throwing WriteStopped. presentTag makes up to three tries.
 * FieldGuard counts the frames sent since its last confirmation and gathers the names of the
 * values they carried. stop hands those names to WriteStopped, because they may have landed on
 * another tag.
 */
#include "commands/field_guard.h"

#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcFieldGuard, "korvane.fieldguard")

namespace {

constexpr int kPresenceAttempts = 3;

} // namespace

std::optional<PresenceData> presentTag(ReaderLink& link)
{
    for (int attempt = 1; attempt <= kPresenceAttempts; ++attempt) {
        const Answer answer =
            link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs, Reporting::TraceOnly);
        if (answer.ok())
            return parsePresence(answer.frame);
        // An answer that came in step, though not ok, ends the tries: only a lost or spoilt answer
        // is tried again.
        if (answer.inStep)
            break;
    }
    return std::nullopt;
}

FieldGuard::FieldGuard(ReaderLink& link, QString uid, bool confirmed, int framesPerConfirmation)
    : link_(link), uid_(std::move(uid)), framesPerConfirmation_(std::max(framesPerConfirmation, 1)),
      framesSince_(confirmed ? 0 : -1)
{
}

void FieldGuard::beforeFrame(const QStringList& names)
{
    // With 4 and a confirmed start, frames 1 to 4 go out without a request; the fifth call
    // confirms first, resets the count to 0, and then counts 1.
    if (framesSince_ < 0 || framesSince_ >= framesPerConfirmation_)
        confirm();
    ++framesSince_;
    // Names are kept once each and dropped at every successful confirmation.
    for (const QString& name : names)
        if (!unconfirmed_.contains(name))
            unconfirmed_.append(name);
}

void FieldGuard::confirm()
{
    const std::optional<PresenceData> present = presentTag(link_);
    // stop throws, so the reset below runs only when the same UID answered.
    if (!present || present->tagUId != uid_)
        stop(present, QString(), false);
    framesSince_ = 0;
    unconfirmed_.clear();
}

void FieldGuard::tagLost()
{
    stop(presentTag(link_), QStringLiteral("the reader answered \"TAG not present\" to a write frame"), true);
}

void FieldGuard::stop(const std::optional<PresenceData>& present, const QString& why, bool frameSent)
{
    WriteStopped stopped;
    stopped.unconfirmed = unconfirmed_;
    stopped.valueBegun = frameSent;
    if (present && present->tagUId != uid_) {
        stopped.otherUid = present->tagUId;
        stopped.reason = QStringLiteral("another tag (%1) came into the field in place of tag %2").arg(present->tagUId, uid_);
    } else if (!present) {
        stopped.reason = QStringLiteral("tag %1 left the field").arg(uid_);
    } else {
        stopped.reason = QStringLiteral("tag %1 did not take a write frame").arg(uid_);
    }
    if (!why.isEmpty())
        stopped.reason += QStringLiteral(" (%1)").arg(why);
    qCInfo(lcFieldGuard) << "write stopped:" << stopped.reason << stopped.unconfirmed;
    throw stopped;
}

} // namespace korvane
