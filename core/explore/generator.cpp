#include "explore/generator.h"

#include "config/service_count.h"

namespace kyr::explore {

std::vector<Operation> Generator::Sequence(int maxSteps) {
    const auto length = 1 + Below(static_cast<std::uint64_t>(maxSteps < 1 ? 1 : maxSteps));
    std::vector<Operation> ops;
    ops.reserve(length);
    for (std::uint64_t i = 0; i < length; ++i) {
        ops.push_back(One());
    }
    return ops;
}

std::vector<SpliceRow> Generator::Rows() {
    std::vector<SpliceRow> rows(1 + Below(kServiceCount));
    for (SpliceRow& r : rows) {
        r.source = static_cast<int>(1 + Below(kServiceCount));
        r.dest = static_cast<int>(1 + Below(kServiceCount));
    }
    return rows;
}

Operation Generator::One() {
    using Kind = Operation::Kind;
    Operation op;
    // Weights out of 20: the requests a session is made of most, the link
    // operations that break one up less.
    const std::uint64_t pick = Below(20);
    if (pick < 4) {
        op.kind = Kind::Login;
    } else if (pick < 6) {
        op.kind = Kind::Logout;
    } else if (pick < 11) {
        op.kind = Kind::SpliceAllIn;
        op.rows = Rows();
    } else if (pick < 14) {
        op.kind = Kind::SpliceAllOut;
        op.rows = Rows();
    } else if (pick < 17) {
        op.kind = Kind::Mux;
        op.number = static_cast<int>(1 + Below(4));
    } else if (pick < 19) {
        op.kind = Kind::Reconnect;
    } else {
        op.kind = Kind::Wait;
        op.number = static_cast<int>(Below(20));
    }
    return op;
}

}  // namespace kyr::explore
