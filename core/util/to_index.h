#pragma once

#include <cassert>
#include <cstddef>

namespace kyr {

// The std::size_t position of an index kept as int, the way Qt numbers its
// items and the window computes its geometry. The one conversion between the
// two; an index below zero is a programming error.
constexpr std::size_t ToIndex(int index) {
    assert(index >= 0);
    return static_cast<std::size_t>(index);
}

}  // namespace kyr
