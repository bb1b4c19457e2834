#pragma once

#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>
#include <optional>

namespace korvane {

// What happened to one parameter or part-list entry during a command.
enum class ValueOutcome {
    Read,            // read from the tag and shown
    ReadFailed,      // could not be read: its cell is marked, never a value
    Written,         // every frame written and acknowledged
    NotWritten,      // nothing of it reached the tag (refused by its conversion or by the reader)
    MayBeIncomplete, // a frame went out without an acknowledgement: the tag may hold part of it
    Skipped,         // not written: its read had failed and it was not edited since
    Unchanged,       // not sent: the tag already holds this value
    Untouched,       // not sent by a section write: never read, edited, imported or cleared
};

struct ValueReport {
    QString name; // parameter code or "Dn"
    ValueOutcome outcome = ValueOutcome::Read;
};

// A text value read from the tag whose shown text leaves out some of its bytes (outside
// 32..126, apart from the zero bytes that fill it up): a copy through a file loses them.
struct UnshownBytes {
    QString name; // parameter code or "Dn"
    int count = 0;
};

// "N holds 2 bytes that cannot be shown; a copy through a file will not carry them"
QString unshownBytesText(const UnshownBytes& unshown);

enum class CommandOutcome {
    Completed, // ran to its end (values may still have failed)
    Cancelled, // the operator stopped it
    PortFailed, // the port failed: nothing more was sent
    ReaderSilent, // the reader answered no sync marker: nothing more was sent, the port stays open
    AnswerUnclaimed, // the reader sent an answer nobody asked for: the values read since the last proof were dropped
};

// A value a dry run would write: what the tag holds (empty when its bytes do not decode) and
// what the write would put there.
struct PreviewedValue {
    QString name;
    QString oldText;
    QString newText;
    bool changed = true;
};

// The typed result of a reader command: front-ends derive everything they show from it.
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::Completed;
    QVector<ValueReport> values;
    // Set by a write with verification: the names whose bytes differ on the tag, and those
    // whose read-back failed (nothing is known of them: never called a difference).
    bool verified = false;
    QStringList differing;
    QStringList notVerified;
    // Why the values of notVerified were not read back when it was not their read that failed
    // ("another tag (E005...) is in the field").
    QString notVerifiedReason;
    // Values the reader refused that the read-back found on the tag all the same.
    QStringList refusedYetHeld;
    // A restore's blocks whose read-back failed.
    int blocksNotReadBack = 0;
    // Values the tag now holds otherwise than asked, with the text it holds ("M", "1.02"): a
    // number rounded to its parameter's scale.
    QVector<QPair<QString, QString>> storedAs;
    // Texts and part-list entries the tag held that the write replaced by empty ones.
    QStringList erased;
    // Part-list entries whose bytes 22 and 23 (beyond code, quantity and edition) the tag held
    // and the write replaced by zeros.
    QStringList zeroedEntryBytes;
    // Set by a read: the text values whose bytes were not all shown, in the order read.
    QVector<UnshownBytes> unshownBytes;
    // The command has already told the operator of its failure in a box of its own words
    // (identification's "READING TAG ERROR"): a summary would only repeat it.
    bool failureShown = false;

    // Set by a write: the UID of the tag it found in the field (empty when none answered).
    QString tagUid;
    // The tag in the field was not the one the values came from, and the write was not
    // confirmed: nothing was written.
    bool otherTagRefused = false;
    // Why the write sent nothing at all (no tag answered, the backup could not be saved).
    QString refusal;
    // Why a write stopped before its end: its tag left the field or another came.
    QString stopReason;
    // The tag that answered instead, and the values whose frames went out since the written
    // tag was last confirmed: they may be on that tag.
    QString spillUid;
    QStringList spilled;
    // The backup of the bytes the write was about to overwrite; empty when it made none.
    QString backupPath;
    // Why the audit trail could not record the write; empty when it did.
    QString auditError;
    // Set by a dry run: every value it would have sent, in order.
    QVector<PreviewedValue> preview;

    // Records name's outcome; a later report of the same name replaces the earlier one.
    void record(const QString& name, ValueOutcome outcome);
    QStringList names(ValueOutcome outcome) const;
    // Every value that was not read, or not written and acknowledged.
    QStringList failedNames() const;
    // Completed, every value read or written and acknowledged (or already on the tag), no
    // difference found, nothing refused, the audit trail written.
    bool succeeded() const;
};

// What a write did to one value it sent or meant to send: each such value has exactly one.
enum class WriteVerdict {
    Written,         // acknowledged, and read back equal when verified
    Failed,          // nothing of it reached the tag
    MayBeIncomplete, // the tag may hold part of it
    Differs,         // acknowledged, yet read back otherwise
    NotVerified,     // acknowledged, and could not be read back
};
// Nothing for a value the write did not mean to send (unchanged, untouched) or never named.
std::optional<WriteVerdict> writeVerdict(const CommandResult& result, const QString& name);
// The names of one verdict, in the result's order.
QStringList namesWithVerdict(const CommandResult& result, WriteVerdict verdict);

// A value the command was asked for but never reached (it stopped on a port failure) gets
// outcome: it was not read, or not written.
void recordUnreached(CommandResult& result, const QStringList& requested, ValueOutcome outcome);

// One line per kind of failure, in the tool's words ("3 values could not be read: DU, Link,
// D5"); the command's interruption first; last the values a section write left out because
// nobody touched them ("not written, never read or edited: N, DU"). Empty when the command
// succeeded and left nothing out.
QStringList failureSummary(const CommandResult& result);

} // namespace korvane
