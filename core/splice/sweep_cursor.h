#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/service_count.h"

namespace kyr {

// The selected list indexes of one splice row's cmbSrc and cmbDes:
// 0 is "Disabled", n is service n.
struct SpliceRow {
    int source = 0;
    int dest = 0;
};

using SpliceRows = std::array<SpliceRow, kServiceCount>;

// The arguments of one SendGroomRequest call.
struct GroomCall {
    int sourceService;
    int destService;
    bool allOut;

    bool operator==(const GroomCall&) const = default;
};

inline constexpr std::string_view kNoSourceAndDestination =
    "There is no proper source and destination selected.";
inline constexpr std::string_view kNoDestination = "There is no proper destination selected.";

// mSweepRow: the row of the last groom request a sweep sent (0 to 7), -1 when
// the last sweep command found no row, 8 once a continuation has passed the
// last row. The rows are read afresh at every step.
class SweepCursor {
  public:
    std::int16_t Row() const { return m_row; }

    // "Send Splice All In": the first row with a source and a destination.
    // Nothing (cursor -1) when there is none; the caller shows
    // kNoSourceAndDestination.
    std::optional<GroomCall> StartAllIn(const SpliceRows& rows);

    // "Send Splice All Out": the first row with a destination, spliced back to
    // its own input. Nothing (cursor -1) when there is none; the caller shows
    // kNoDestination.
    std::optional<GroomCall> StartAllOut(const SpliceRows& rows);

    // On a "G1002" answer: the next row after the cursor by the All In rule.
    std::optional<GroomCall> ContinueAllIn(const SpliceRows& rows);

    // On a "G1003" answer: the next row after the cursor by the All Out rule.
    std::optional<GroomCall> ContinueAllOut(const SpliceRows& rows);

  private:
    std::int16_t m_row = 0;
};

}  // namespace kyr
