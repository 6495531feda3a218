#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

// How a plan line shapes the run of the others: a plain step, the start of
// a loop ("repeat N", "for 72h"), a rate for what follows ("every 20ms"), or
// the end of a loop.
enum class BlockKind { Step, Repeat, For, Every, End };

struct BlockMark {
    BlockKind kind = BlockKind::Step;
    std::int64_t count = 0;   // repeat N
    std::int64_t micros = 0;  // for D, every P
    std::size_t match = 0;    // a loop's end, an end's loop (set by MatchBlocks)
};

// Loops nest at most this deep: enough for a plan, never a runaway stack.
constexpr std::size_t kDeepestLoops = 8;

struct BlockError {
    std::size_t index = 0;  // of the mark at fault
    std::string message;
};

// Pairs each loop with its end; the first thing wrong otherwise (an end
// without a loop, a loop without an end, too deep, an "every" that nothing
// follows or that another "every" follows).
std::optional<BlockError> MatchBlocks(std::vector<BlockMark>& marks);

// Walks a plan's marks as the run takes them: loops repeated, the whole plan
// again while a --duration lasts, and for each step when it is due when a
// rate applies to it. A step paced by "every P" (or, in a block "every P"
// paces, the block's first step) is due P after its previous due time,
// whether or not the device kept up; a --rate paces every other step. A
// latency measured from the due time, not from when the late request was
// finally written, keeps a stalled device from hiding its stall.
class SoakCursor {
  public:
    using Clock = std::function<std::int64_t()>;  // monotonic microseconds

    SoakCursor(const std::vector<BlockMark>& marks, Clock now, std::int64_t ratePeriodMicros = 0,
               std::int64_t durationMicros = 0);

    // The index of the next step to run, or nothing when the run is over.
    std::optional<std::size_t> Next();
    // When the step Next() returned is due, if a rate applies to it.
    std::optional<std::int64_t> Due() const { return m_due; }
    // How many times the plan has been started (1 during the first pass).
    std::uint64_t Pass() const { return m_pass; }

  private:
    struct Loop {
        std::size_t opener;
        std::int64_t remaining;  // repeat: iterations left after this one
        std::int64_t deadline;   // for: when to stop
    };
    struct Pacer {
        std::int64_t period = 0;
        std::optional<std::int64_t> last;
        std::int64_t Next(std::int64_t now) {
            last = last ? *last + period : now;
            return *last;
        }
    };

    void StartIteration(std::size_t opener);
    bool EndOfLoop();

    const std::vector<BlockMark>& m_marks;
    Clock m_now;
    std::size_t m_at = 0;
    std::vector<Loop> m_loops;
    std::map<std::size_t, Pacer> m_pacers;  // by the index of what an "every" paces
    Pacer m_rate;
    std::int64_t m_runDeadline = 0;
    std::optional<std::int64_t> m_iterationDue;  // for a paced block's first step
    std::optional<std::int64_t> m_due;
    std::uint64_t m_pass = 0;
};

}  // namespace kyr
