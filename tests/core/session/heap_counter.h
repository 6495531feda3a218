#pragma once

#include <cstddef>
#include <cstdint>

namespace kyr::test {

// What this test program took from the heap through operator new: how many
// allocations, and the bytes still allocated (as the allocator sized them).
// Counted for the whole program; a test reads the change over a stretch of
// its own code.
struct HeapCount {
    std::uint64_t allocations = 0;
    std::int64_t liveBytes = 0;
};

HeapCount HeapNow();

}  // namespace kyr::test
