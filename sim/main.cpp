/*
 * Parses the arguments and answers help and version, then blocks the stop signals into a signalfd,
 * builds the starting tag and hands everything to serve. serve creates the optional tag sequence,
 * opens the pseudo-terminal, links the slave path and prints it. It then runs the simulator until
 * a stop signal or a failure, with a saver chosen by whether a sequence was given. The exit status
 * is 0 after a stop, 2 for bad arguments and 1 for any other failure.
 */
#include "sim/demo_tag.h"
#include "sim/pty_server.h"
#include "sim/reader_simulator.h"
#include "sim/sim_options.h"
#include "version/version.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSimMain, "korvane.sim.main")

namespace {

using namespace korvane;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void printError(const QString& message)
{
    QTextStream(stderr) << "korvane-reader-sim: " << message << Qt::endl;
}

// A stop signal becomes readable on a descriptor, so the server can sleep in poll().
int stopSignalFd()
{
    sigset_t stopSet;
    sigemptyset(&stopSet);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSet, signal);
    // Blocking must come first: an unblocked signal would take its default action and end the
    // process instead of becoming readable on the descriptor.
    if (sigprocmask(SIG_BLOCK, &stopSet, nullptr) != 0)
        return -1;
    // Returns -1 on failure with errno set, which main reports.
    return signalfd(-1, &stopSet, SFD_CLOEXEC);
}

// An existing image wins; otherwise the demo or an empty tag, written to the image file.
std::optional<TagMemory> initialTag(const SimOptions& options)
{
    QString error;
    std::optional<TagMemory> tag;
    if (!options.tagFile.isEmpty() && QFileInfo::exists(options.tagFile))
        tag = TagMemory::load(options.tagFile, &error);
    else
        tag = options.demo ? demoTag() : TagMemory();
    // A tag built because the image did not exist is saved to it at once; if that save fails, the
    // tag is dropped and the run ends.
    if (tag && !options.tagFile.isEmpty() && !QFileInfo::exists(options.tagFile) && !tag->save(options.tagFile, &error))
        tag.reset();
    if (!tag)
        printError(error);
    else if (options.noTag)
        tag->setPresent(false);
    return tag;
}

// Replaces a stale link from an earlier run, but never a file that is not a link.
bool makeLink(const QString& linkPath, const QString& target)
{
    const QFileInfo existing(linkPath);
    if (existing.isSymLink())
        ::unlink(QFile::encodeName(linkPath).constData());
    // A file that is not a link was left in place above, so symlink fails here and the run stops.
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) != 0) {
        printError(QString("Cannot make the link %1: %2").arg(linkPath, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

// Only our own link goes: another run may have replaced it meanwhile.
void removeLink(const QString& linkPath, const QString& target)
{
    if (QFileInfo(linkPath).isSymLink() && QFileInfo(linkPath).symLinkTarget() == target)
        ::unlink(QFile::encodeName(linkPath).constData());
}

// A tag that stays in the field, its changes saved to the --tag image.
PtyServer::TagChanged tagImageSaver(const SimOptions& options)
{
    // The lambda keeps a reference to options, which main holds for the whole run; without --tag,
    // changes are not saved.
    return [&options](const TagMemory& changed) {
        QString saveError;
        if (!options.tagFile.isEmpty() && !changed.save(options.tagFile, &saveError))
            qCWarning(lcSimMain).noquote() << saveError;
    };
}

// Tags passing by: each change saved to the tag's own image, when there is a folder.
PtyServer::TagChanged sequenceSaver(const TagSequence& sequence)
{
    return [&sequence](const TagMemory& changed) {
        QString saveError;
        if (!sequence.save(changed, &saveError))
            qCWarning(lcSimMain).noquote() << saveError;
    };
}

int serve(const SimOptions& options, TagMemory tag, int stopFd)
{
    QString error;
    std::optional<TagSequence> sequence;
    if (!options.sequence.isEmpty()) {
        // The sequence is created before the pseudo-terminal, so a bad sequence ends the run
        // before any link is made.
        sequence = TagSequence::create(options.sequence, options.sequenceTiming, options.sequenceFolder,
                                       options.demo, &error);
        if (!sequence) {
            printError(error);
            return kExitFailure;
        }
    }
    const auto server = PtyServer::open(&error);
    if (!server) {
        printError(error);
        return kExitFailure;
    }
    if (!options.linkPath.isEmpty() && !makeLink(options.linkPath, server->slavePath()))
        return kExitFailure;
    // The slave path goes to standard output so that whoever started the simulator can open that
    // port.
    QTextStream(stdout) << server->slavePath() << Qt::endl;
    ReaderSimulator simulator(std::move(tag), options.settings);
    // passBy dereferences sequence, so it is handed to the server only when a sequence exists.
    const auto passBy = [&sequence](ReaderSimulator& reader, const QByteArray& request, PtyServer::Clock::time_point now) {
        sequence->update(reader, now, request);
    };
    const bool stopped = sequence ? server->serve(simulator, stopFd, sequenceSaver(*sequence), passBy)
                                  : server->serve(simulator, stopFd, tagImageSaver(options));
    // The link is removed after a stop and after a failure alike.
    if (!options.linkPath.isEmpty())
        removeLink(options.linkPath, server->slavePath());
    return stopped ? 0 : kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = parseSimOptions(arguments, &error);
    if (!options) {
        printError(error + "\nTry 'korvane-reader-sim --help'.");
        return kExitUsage;
    }
    if (options->help) {
        QTextStream(stdout) << simUsage();
        return 0;
    }
    if (options->version) {
        QTextStream(stdout) << versionLine(QStringLiteral("korvane-reader-sim")) << '\n';
        return 0;
    }
    const int stopFd = stopSignalFd();
    if (stopFd < 0) {
        printError(QString("Cannot watch for stop signals: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return kExitFailure;
    }
    auto tag = initialTag(*options);
    if (!tag)
        return kExitFailure;
    return serve(*options, std::move(*tag), stopFd);
}
