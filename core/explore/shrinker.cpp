#include "explore/shrinker.h"

#include <algorithm>

namespace kyr::explore {
namespace {

// Removes chunks of `size` while the fault stays; true when one went.
bool RemoveChunks(std::vector<Operation>& ops, std::size_t size, const StillFails& stillFails,
                  int& budget) {
    bool removed = false;
    for (std::size_t at = 0; at < ops.size() && budget > 0;) {
        std::vector<Operation> shorter;
        shorter.reserve(ops.size());
        shorter.insert(shorter.end(), ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(at));
        const std::size_t end = std::min(ops.size(), at + size);
        shorter.insert(shorter.end(), ops.begin() + static_cast<std::ptrdiff_t>(end), ops.end());
        --budget;
        if (!shorter.empty() && stillFails(shorter)) {
            ops = std::move(shorter);
            removed = true;
        } else {
            at += size;
        }
    }
    return removed;
}

// A sweep's rows taken out one at a time while the fault stays: fewer
// requests, same fault.
void SimplifySweeps(std::vector<Operation>& ops, const StillFails& stillFails, int& budget) {
    for (Operation& op : ops) {
        for (std::size_t row = op.rows.size(); row-- > 0 && op.rows.size() > 1 && budget > 0;) {
            const std::vector<SpliceRow> rows = op.rows;
            op.rows.erase(op.rows.begin() + static_cast<std::ptrdiff_t>(row));
            --budget;
            if (!stillFails(ops)) {
                op.rows = rows;
            }
        }
    }
}

}  // namespace

std::vector<Operation> Shrink(std::vector<Operation> failing, const StillFails& stillFails,
                              int budget) {
    for (std::size_t size = std::max<std::size_t>(1, failing.size() / 2); budget > 0;) {
        const bool removed = RemoveChunks(failing, size, stillFails, budget);
        if (size == 1 && !removed) {
            break;
        }
        if (!removed) {
            size = std::max<std::size_t>(1, size / 2);
        }
    }
    SimplifySweeps(failing, stillFails, budget);
    return failing;
}

}  // namespace kyr::explore
