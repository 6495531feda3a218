#include "soak/soak_cursor.h"

namespace kyr {

std::optional<BlockError> MatchBlocks(std::vector<BlockMark>& marks) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        BlockMark& mark = marks[i];
        if (mark.kind == BlockKind::Repeat || mark.kind == BlockKind::For) {
            if (open.size() == kDeepestLoops) {
                return BlockError{i,
                                  "loops nest at most " + std::to_string(kDeepestLoops) + " deep"};
            }
            open.push_back(i);
        } else if (mark.kind == BlockKind::End) {
            if (open.empty()) {
                return BlockError{i, "'end' without a 'repeat' or 'for' to end"};
            }
            mark.match = open.back();
            marks[open.back()].match = i;
            open.pop_back();
        } else if (mark.kind == BlockKind::Every) {
            if (i + 1 == marks.size() || marks[i + 1].kind == BlockKind::End ||
                marks[i + 1].kind == BlockKind::Every) {
                return BlockError{i, "'every' paces the step or the loop on the next line"};
            }
        }
    }
    if (!open.empty()) {
        return BlockError{open.back(), "this loop has no 'end'"};
    }
    return std::nullopt;
}

SoakCursor::SoakCursor(const std::vector<BlockMark>& marks, Clock now,
                       std::int64_t ratePeriodMicros, std::int64_t durationMicros)
    : m_marks(marks), m_now(std::move(now)) {
    m_rate.period = ratePeriodMicros;
    if (durationMicros > 0) {
        m_runDeadline = m_now() + durationMicros;
    }
}

void SoakCursor::StartIteration(std::size_t opener) {
    m_at = opener + 1;
    // An inner loop without a rate of its own leaves the outer one's due time
    // to its first step.
    if (const auto pacer = m_pacers.find(opener); pacer != m_pacers.end()) {
        m_iterationDue = pacer->second.Next(m_now());
    }
}

// At an "end": back to the loop's first line, or past the end when it is done.
bool SoakCursor::EndOfLoop() {
    Loop& loop = m_loops.back();
    const bool again = m_marks[loop.opener].kind == BlockKind::Repeat ? loop.remaining-- > 0
                                                                      : m_now() < loop.deadline;
    if (again) {
        StartIteration(loop.opener);
        return true;
    }
    m_loops.pop_back();
    ++m_at;
    return false;
}

std::optional<std::size_t> SoakCursor::Next() {
    m_due.reset();
    if (m_pass == 0) {
        m_pass = 1;
    }
    // Each turn either returns a step or moves past a mark, so the walk ends:
    // a loop of no steps stops at its count or its deadline like any other.
    while (true) {
        if (m_at == m_marks.size()) {
            if (m_runDeadline == 0 || m_now() >= m_runDeadline) {
                return std::nullopt;
            }
            m_at = 0;
            ++m_pass;
        }
        const BlockMark& mark = m_marks[m_at];
        switch (mark.kind) {
            case BlockKind::Step: {
                const std::size_t step = m_at++;
                if (const auto pacer = m_pacers.find(step); pacer != m_pacers.end()) {
                    m_due = pacer->second.Next(m_now());
                } else if (m_iterationDue) {
                    m_due = m_iterationDue;
                } else if (m_rate.period > 0) {
                    m_due = m_rate.Next(m_now());
                }
                m_iterationDue.reset();
                return step;
            }
            case BlockKind::Repeat:
                if (mark.count <= 0) {
                    m_at = mark.match + 1;
                    break;
                }
                m_loops.push_back(Loop{m_at, mark.count - 1, 0});
                StartIteration(m_at);
                break;
            case BlockKind::For:
                m_loops.push_back(Loop{m_at, 0, m_now() + mark.micros});
                StartIteration(m_at);
                break;
            case BlockKind::Every:
                m_pacers[m_at + 1].period = mark.micros;
                ++m_at;
                break;
            case BlockKind::End:
                EndOfLoop();
                break;
        }
    }
}

}  // namespace kyr
