/*
 * Turns the simulator's command line into SimOptions and builds its usage text from the same
 * option table. parseSimOptions lets QCommandLineParser check the syntax and copies the plain
 * flags. applyValues then validates in a fixed order: the --sequence group, the timing profile,
 * the start rate, and each --fault. The first failure fills *error and ends parsing with nothing.
 * Because optionList is the one list that both parsing and simUsage use, the options listed in the
 * help are exactly the options accepted.
 */
#include "sim/sim_options.h"

#include <QCommandLineParser>

namespace korvane {

namespace {

// Built once on the first call and shared by parseSimOptions and simUsage; an entry with a third
// string takes a value named by it, the rest are plain flags.
const QList<QCommandLineOption>& optionList()
{
    static const QList<QCommandLineOption> options = {
        {"link", "Make a symbolic link at PATH to the serial port.", "PATH"},
        {"tag", "Load the tag image FILE, or create it; save it after every change.", "FILE"},
        {"demo", "Start with the demonstration tag (unless --tag loads an existing image)."},
        {"no-tag", "Start with no tag in the reader's field."},
        {"profile", "Tag timing: instant (default), fram or eeprom.", "NAME"},
        {"wire", "Pace requests and answers as a 115200-baud line (10 bits per byte)."},
        {"start-baud", "The reader's rate at start: 115200 (default) or 19200 (it then ignores every request "
                       "but the baud-rate switch until it is switched).", "RATE"},
        {"fault", "Inject a fault on every Nth request; KIND is silence, bad-crc, late, split, garbage or "
                  "tag-leaves (the tag leaves after N requests; each tag of --sequence after N requests in the "
                  "field). late:N:MS holds the answer back MS "
                  "milliseconds (default 500); every later answer waits behind it, in order. "
                  "repeat:N[:MS] sends the answer twice, the copy MS milliseconds after it (default 0). "
                  "locked:BANK:OFFSET:LEN refuses writes to those bytes with the transaction-error answer "
                  "(reads work). stored-e301:N stores a write or counter reset and answers \"TAG not present\", "
                  "as when the tag leaves right after it. Repeatable.",
         "KIND:N[:MS]"},
        {"sequence", "Tags with these UIDs (14 hex digits each, comma-separated) pass through the field one "
                     "after another, each with its own memory (blank, or the demo data with --demo), from the "
                     "first request on.",
         "UIDS"},
        {"sequence-dir", "Keep each tag of --sequence in DIR/<UID>.tag (loaded when it exists).", "DIR"},
        {"dwell", "Milliseconds each tag of --sequence stays in the field (default 4000).", "MS"},
        {"gap", "Milliseconds the field stays empty between two tags of --sequence (default 2000).", "MS"},
        {"dwell-requests", "Instead of --dwell and --gap: each tag of --sequence stays in the field for N requests, "
                           "then the field stays empty for --gap-requests requests (default 1).",
         "N"},
        {"gap-requests", "Requests the field stays empty between two tags of --sequence with --dwell-requests "
                         "(0: the next tag takes the place of the last at once).",
         "N"},
        {"leave-after-verify", "With --dwell-requests: each tag of --sequence leaves once the station is done with it, "
                               "as an operator takes it away: a tag written and read back (every written byte read "
                               "after its last write) at the next presence request; any other tag after "
                               "--dwell-requests requests in which it was neither read nor written. The next tag "
                               "comes after --gap-requests presence requests found the field empty."},
        {"linger-requests", "With --leave-after-verify: a tag read back stays N more requests in the field, then "
                                  "leaves at the next presence request (default 0).",
         "N"},
        {"help", "Show this help."},
        {"version", "Show the version."},
    };
    return options;
}

// Upper bound for --dwell and --gap: 3,600,000 ms, one hour.
constexpr int kLongestPassMs = 3600000;

// Returns fallback when the option is absent; otherwise the value must be a whole number from 1 to
// kLongestPassMs, so "--dwell 0" or "--dwell 2.5" set *error and give nothing, while "--dwell
// 1500" gives 1500 ms.
std::optional<std::chrono::milliseconds> passTime(const QCommandLineParser& parser, const QString& name,
                                                  std::chrono::milliseconds fallback, QString* error)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int ms = parser.value(name).toInt(&ok);
    if (!ok || ms < 1 || ms > kLongestPassMs) {
        *error = QString("Wrong --%1 '%2': 1 to %3 milliseconds").arg(name, parser.value(name)).arg(kLongestPassMs);
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}

// Without --sequence, each option of its group is refused, and the error names the first one in
// this list that is set; with it, --tag and --no-tag are refused.
bool applySequence(const QCommandLineParser& parser, SimOptions& options, QString* error)
{
    if (!parser.isSet("sequence")) {
        for (const char* name :
             {"sequence-dir", "dwell", "gap", "dwell-requests", "gap-requests", "leave-after-verify", "linger-requests"}) {
            if (parser.isSet(name)) {
                *error = QString("--%1 needs --sequence").arg(name);
                return false;
            }
        }
        return true;
    }
    if (parser.isSet("tag") || parser.isSet("no-tag")) {
        *error = "--sequence cannot be combined with --tag or --no-tag";
        return false;
    }
    // Split keeps empty entries, so "A,,B" yields three UIDs; the 14-digit form is not checked
    // here.
    options.sequence = parser.value("sequence").split(',');
    options.sequenceFolder = parser.value("sequence-dir");
    const auto dwell = passTime(parser, "dwell", options.sequenceTiming.dwell, error);
    // gap is parsed only when dwell succeeded, so *error holds the first failure, and a nothing
    // from either reaches the single check below.
    const auto gap = dwell ? passTime(parser, "gap", options.sequenceTiming.gap, error) : std::nullopt;
    if (!gap)
        return false;
    options.sequenceTiming.dwell = *dwell;
    options.sequenceTiming.gap = *gap;
    // Each count option with the field it fills and its least value; all share the upper bound of
    // 1000000. dwell-requests must be at least 1, the other two may be 0.
    const struct {
        const char* name;
        int* field;
        int least;
    } counts[] = {{"dwell-requests", &options.sequenceTiming.dwellRequests, 1},
                  {"gap-requests", &options.sequenceTiming.gapRequests, 0},
                  {"linger-requests", &options.sequenceTiming.lingerRequests, 0}};
    for (const auto& count : counts) {
        // An absent count leaves the default already in sequenceTiming.
        if (!parser.isSet(count.name))
            continue;
        bool ok = false;
        const int requests = parser.value(count.name).toInt(&ok);
        if (!ok || requests < count.least || requests > 1000000) {
            *error = QString("Wrong --%1 '%2': %3 to 1000000 requests").arg(count.name, parser.value(count.name)).arg(count.least);
            return false;
        }
        *count.field = requests;
    }
    options.sequenceTiming.leaveAfterVerify = parser.isSet("leave-after-verify");
    // Dependencies are checked only after every value is parsed, so "--gap-requests x" without
    // --dwell-requests reports the wrong value rather than the missing option.
    for (const auto& [name, needed] : {std::pair{"gap-requests", "dwell-requests"}, std::pair{"leave-after-verify", "dwell-requests"},
                                       std::pair{"linger-requests", "leave-after-verify"}}) {
        if (parser.isSet(name) && !parser.isSet(needed)) {
            *error = QString("--%1 needs --%2").arg(name, needed);
            return false;
        }
    }
    return true;
}

// The order decides only which error is reported first when several options are wrong.
bool applyValues(const QCommandLineParser& parser, SimOptions& options, QString* error)
{
    if (!applySequence(parser, options, error))
        return false;
    if (parser.isSet("profile")) {
        const auto profile = parseTimingProfile(parser.value("profile"));
        if (!profile) {
            *error = QString("Unknown timing profile '%1' (instant, fram or eeprom)").arg(parser.value("profile"));
            return false;
        }
        options.settings.profile = *profile;
    }
    if (parser.isSet("start-baud")) {
        const QString rate = parser.value("start-baud");
        // Only these two exact strings pass, so "9600" or "115200 " fail; startBaud then holds
        // 19200 or 115200.
        if (rate != "19200" && rate != "115200") {
            *error = QString("Unsupported start rate '%1' (19200 or 115200)").arg(rate);
            return false;
        }
        options.settings.startBaud = rate.toInt();
    }
    // values returns every --fault in command-line order, and the rules are appended in that
    // order, which is the order applyFaults scans them in.
    for (const QString& text : parser.values("fault")) {
        const auto rule = parseFaultRule(text);
        if (!rule) {
            *error = QString("Wrong fault '%1': KIND:N, late:N:MS, repeat:N:MS or locked:BANK:OFFSET:LEN with N, LEN and the hold-back at least 1").arg(text);
            return false;
        }
        options.settings.faults.push_back(*rule);
    }
    return true;
}

} // namespace

// Unknown options and missing values fail through the parser's errorText, and any positional
// argument fails as well.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.addOptions(optionList());
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QString("Unexpected argument '%1'").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // Values are validated even when --help or --version is set, so a wrong --fault still fails
    // alongside --help.
    SimOptions options;
    options.help = parser.isSet("help");
    options.version = parser.isSet("version");
    // value() of an absent option is an empty string, so linkPath and tagFile stay empty without
    // --link or --tag.
    options.linkPath = parser.value("link");
    options.tagFile = parser.value("tag");
    options.demo = parser.isSet("demo");
    options.noTag = parser.isSet("no-tag");
    options.settings.wirePacing = parser.isSet("wire");
    if (!applyValues(parser, options, error))
        return std::nullopt;
    return options;
}

// Each option line pads "--name VALUE" to 22 columns; leftJustified does not cut a longer name, it
// only pushes that line's description further right.
QString simUsage()
{
    QString text = "Usage: korvane-reader-sim [options]\n"
                   "Simulated RFID reader on a pseudo-terminal. Prints the port path as its first line\n"
                   "and serves requests until it is stopped (SIGTERM or Ctrl+C).\n\nOptions:\n";
    for (const QCommandLineOption& option : optionList()) {
        QString name = "--" + option.names().first();
        if (!option.valueName().isEmpty())
            name += " " + option.valueName();
        text += QString("  %1%2\n").arg(name.leftJustified(22), option.description());
    }
    return text;
}

} // namespace korvane
