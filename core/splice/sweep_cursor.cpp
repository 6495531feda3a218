#include "splice/sweep_cursor.h"

namespace kyr {
namespace {

constexpr std::int16_t kRowCount = kServiceCount;
constexpr std::int16_t kNoRow = -1;

enum class Sweep { AllIn, AllOut };

// All In needs both sides of a row; All Out reads the destination only.
bool Qualifies(const SpliceRow& row, Sweep sweep) {
    return sweep == Sweep::AllIn ? row.source > 0 && row.dest > 0 : row.dest > 0;
}

// All Out splices the destination back to its own input: it goes as both
// source and destination.
GroomCall CallFor(const SpliceRow& row, Sweep sweep) {
    return sweep == Sweep::AllIn ? GroomCall{row.source, row.dest, false}
                                 : GroomCall{row.dest, row.dest, true};
}

std::int16_t FirstQualifying(const SpliceRows& rows, std::int16_t from, Sweep sweep) {
    for (std::int16_t i = from; i < kRowCount; ++i) {
        if (Qualifies(rows[static_cast<std::size_t>(i)], sweep)) {
            return i;
        }
    }
    return kNoRow;
}

// A sweep button always starts over from row 0.
std::optional<GroomCall> Start(std::int16_t& cursor, const SpliceRows& rows, Sweep sweep) {
    cursor = FirstQualifying(rows, 0, sweep);
    if (cursor == kNoRow) {
        return std::nullopt;
    }
    return CallFor(rows[static_cast<std::size_t>(cursor)], sweep);
}

// Every groom answer moves the cursor on by one, also when no sweep is
// waiting for it. Past the last row it stops at 8, so any number of late
// answers leaves it in range.
std::optional<GroomCall> Continue(std::int16_t& cursor, const SpliceRows& rows, Sweep sweep) {
    if (cursor < kRowCount) {
        ++cursor;
    }
    if (cursor >= kRowCount) {
        return std::nullopt;
    }
    const std::int16_t next = FirstQualifying(rows, cursor, sweep);
    if (next == kNoRow) {
        return std::nullopt;
    }
    cursor = next;
    return CallFor(rows[static_cast<std::size_t>(cursor)], sweep);
}

}  // namespace

std::optional<GroomCall> SweepCursor::StartAllIn(const SpliceRows& rows) {
    return Start(m_row, rows, Sweep::AllIn);
}

std::optional<GroomCall> SweepCursor::StartAllOut(const SpliceRows& rows) {
    return Start(m_row, rows, Sweep::AllOut);
}

std::optional<GroomCall> SweepCursor::ContinueAllIn(const SpliceRows& rows) {
    return Continue(m_row, rows, Sweep::AllIn);
}

std::optional<GroomCall> SweepCursor::ContinueAllOut(const SpliceRows& rows) {
    return Continue(m_row, rows, Sweep::AllOut);
}

}  // namespace kyr
