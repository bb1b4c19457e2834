#pragma once

#include "reader/reader_link.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

// The tag in the reader's field: one presence request, tried again when the answer was lost
// or spoilt (not when the reader said that no tag is there). Nothing when none answered. It
// shows no box: the command that asks says what a missing tag means for it. Throws PortError.
std::optional<PresenceData> presentTag(ReaderLink& link);

// A write stopped before its end: the tag it wrote left the field, or another came.
struct WriteStopped {
    // In the tool's words: "tag E004... left the field", "another tag (E005...) came into the field".
    QString reason;
    // The tag that answered instead of the one written; empty when none answered.
    QString otherUid;
    // The values with frames sent since the tag was last confirmed: they may be on otherUid.
    QStringList unconfirmed;
    // A frame of the value being written had gone out (its answer said that no tag took it, or
    // an earlier chunk was acknowledged); false when the write stopped before its first frame.
    bool valueBegun = false;
};

// Presence confirmations between the write frames: a swap costs at most this many frames.
constexpr int kFramesPerConfirmation = 4;

// A block write frame carries no UID: it goes to whatever tag is in the field. The guard
// confirms with a presence request that the tag in the field is still the one written before
// its first frame, after every framesPerConfirmation frames and when asked (after the last
// frame, before a read-back), so that a tag swapped at any moment costs at most the frames
// since the last confirmation.
class FieldGuard {
public:
    // confirmed: a presence request answered with uid just now.
    FieldGuard(ReaderLink& link, QString uid, bool confirmed, int framesPerConfirmation = kFramesPerConfirmation);

    const QString& uid() const { return uid_; }
    // Before a frame of the values named: confirms the tag when one is due. Throws WriteStopped.
    void beforeFrame(const QStringList& names);
    // Confirms the tag now. Throws WriteStopped when another tag or none answers.
    void confirm();
    // The reader said that no tag took the last frame: the tag may have stored it all the same.
    // Asks who is in the field and throws WriteStopped.
    [[noreturn]] void tagLost();
    // Time passed (an operator's answer): the tag is confirmed again before the next frame.
    void expire() { framesSince_ = -1; }
    // Nothing was sent since the last confirmation.
    bool confirmed() const { return framesSince_ == 0; }
    // A frame of value name went out since the last confirmation.
    bool unconfirmed(const QString& name) const { return unconfirmed_.contains(name); }

private:
    [[noreturn]] void stop(const std::optional<PresenceData>& present, const QString& why, bool frameSent);

    ReaderLink& link_;
    QString uid_;
    int framesPerConfirmation_;
    // Frames since the last confirmation; -1 while the tag is to be confirmed before a frame.
    int framesSince_ = -1;
    QStringList unconfirmed_;
};

} // namespace korvane
