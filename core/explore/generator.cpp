#include "explore/generator.h"

#include <array>
#include <string_view>

#include "config/service_count.h"
#include "explore/raw_bodies.h"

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

namespace {

// A new string swapped in: GCC 12 warns wrongly of an overlap when a
// string's contents are replaced in place at -O3.
void Put(std::string& to, std::string_view value) {
    std::string fresh(value);
    to.swap(fresh);
}

}  // namespace

std::int16_t Generator::Firmware() {
    return static_cast<std::int16_t>(Below(6));
}

ServiceTable Generator::Services(const ServiceTable& base) {
    ServiceTable services = base;
    if (Below(3) != 0) {
        return services;  // most runs keep the ids as they are
    }
    static constexpr std::array<std::string_view, 6> kEdges = {
        "a&b",
        "<1>",
        "\"q\"",
        "'s'",
        "0123456789012345678901234567890123456789012345678901234567890123",
        "x y"};
    for (typService& s : services) {
        if (Below(2) != 0) {
            continue;
        }
        std::string* ids[] = {&s.InputLineId,  &s.InputMuxId,  &s.InputPgmId,
                              &s.OutputLineId, &s.OutputMuxId, &s.OutputPgmId};
        Put(*ids[Below(std::size(ids))], kEdges[Below(kEdges.size())]);
        if (Below(3) == 0) {
            s.MirrorEnable = true;
            Put(s.MirrorInputLineId, "1/2m");
            Put(s.MirrorInputMuxId, kEdges[Below(kEdges.size())]);
            Put(s.MirrorInputPgmId, "9");
        }
    }
    return services;
}

Operation Generator::One() {
    using Kind = Operation::Kind;
    Operation op;
    // Weights out of 23: the requests a session is made of most, the link
    // operations that break one up and the raw bodies less.
    const std::uint64_t pick = Below(23);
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
    } else if (pick < 20) {
        op.kind = Kind::Wait;
        op.number = static_cast<int>(Below(20));
    } else if (pick < 21) {
        // Later requests written in 1 (whole again), 2, 4, 8 or 16 pieces.
        op.kind = Kind::Pieces;
        op.number = 1 << Below(5);
    } else {
        op.kind = Kind::Send;
        op.number = static_cast<int>(Below(kRawBodies));
    }
    return op;
}

}  // namespace kyr::explore
