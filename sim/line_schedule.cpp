#include "sim/line_schedule.h"

#include <algorithm>

namespace korvane {

// The answer on the line keeps it until its last part is out; otherwise the one that would
// start first takes it (the earlier request on a tie).
template <typename List>
auto LineSchedule::nextAnswer(List& answers)
{
    const auto started = std::find_if(answers.begin(), answers.end(), [](const Answer& a) { return a.sent > 0; });
    if (started != answers.end())
        return started;
    return std::min_element(answers.begin(), answers.end(), [](const Answer& a, const Answer& b) {
        return a.parts.front().due - a.lineTime < b.parts.front().due - b.lineTime;
    });
}

LineSchedule::Clock::time_point LineSchedule::dueOf(const Answer& answer) const
{
    if (answer.sent > 0)
        return answer.parts[answer.sent].due;
    return std::max(answer.parts.front().due, lineFree_ + answer.lineTime);
}

void LineSchedule::add(const Reply& reply, Clock::time_point now)
{
    if (reply.parts.empty())
        return;
    Clock::time_point due = std::max(now, turnFree_) + reply.heldBack;
    Answer answer{{}, reply.parts.front().lineTime};
    for (const AnswerPart& part : reply.parts) {
        due += part.delay;
        answer.parts.push_back({due, part.bytes});
    }
    turnFree_ = due;
    answers_.push_back(std::move(answer));
}

QByteArray LineSchedule::takeDue(Clock::time_point now)
{
    QByteArray bytes;
    while (!answers_.empty()) {
        const auto answer = nextAnswer(answers_);
        const Clock::time_point due = dueOf(*answer);
        if (due > now)
            break;
        if (answer->sent == 0) {
            // Held up behind another answer: all of it moves, its parts keep their spacing.
            const Clock::duration shift = due - answer->parts.front().due;
            for (Part& part : answer->parts)
                part.due += shift;
        }
        bytes += answer->parts[answer->sent].bytes;
        lineFree_ = due;
        if (++answer->sent == answer->parts.size())
            answers_.erase(answer);
    }
    return bytes;
}

std::optional<LineSchedule::Clock::time_point> LineSchedule::nextDue() const
{
    if (answers_.empty())
        return std::nullopt;
    return dueOf(*nextAnswer(answers_));
}

} // namespace korvane
