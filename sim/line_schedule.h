#pragma once

#include "sim/reader_simulator.h"

#include <QByteArray>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

namespace korvane {

// When the reader's answers go out on its one line. The reader takes a request up once the
// answer before it has gone out, so answers follow each other in request order. A held-back
// (late) answer waits its hold-back from then on, and every later answer waits behind it, as
// on a real serial reader. The line carries one answer at a time: an answer due while another is going
// out (between the parts of a split answer, or during its bytes' line time) follows it.
class LineSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // The reply to a request that came in at now.
    void add(const Reply& reply, Clock::time_point now);
    // The bytes due by now, in the order they go out.
    QByteArray takeDue(Clock::time_point now);
    // When the next bytes fall due; nothing while no answer waits.
    std::optional<Clock::time_point> nextDue() const;

private:
    struct Part {
        Clock::time_point due;
        QByteArray bytes;
    };
    struct Answer {
        std::vector<Part> parts;
        // The first part's own time on the line: the answer takes the line that long before it is due.
        Clock::duration lineTime;
        std::size_t sent = 0;
    };
    using AnswerList = std::list<Answer>;

    // For the list and for a const list alike.
    template <typename List>
    static auto nextAnswer(List& answers);
    Clock::time_point dueOf(const Answer& answer) const;

    AnswerList answers_;
    // When the last answer has gone out, as planned.
    Clock::time_point turnFree_{};
    // When the last bytes that went out left the line.
    Clock::time_point lineFree_{};
};

} // namespace korvane
