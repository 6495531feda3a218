#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "config/service_table.h"
#include "explore/device_model.h"

namespace kyr::explore {

// Draws sequences of operations from a seed: the same seed gives the same
// sequences on every machine (the draws use the engine's raw numbers, not the
// standard distributions, whose results the standard leaves to each library).
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : engine_(seed) {}

    // A sequence of 1..maxSteps operations. Logins come often enough that most
    // sequences spend time in a session, where most faults live.
    std::vector<Operation> Sequence(int maxSteps);

    // One of the six firmware dialects, by selector index.
    std::int16_t Firmware();

    // The services a run uses: the given ones, and now and then some of them
    // with ids at their edges: characters a request must escape, long ids,
    // a mirror input. Every id stays one a request can carry.
    ServiceTable Services(const ServiceTable& base);

  private:
    std::uint64_t Below(std::uint64_t n) { return engine_() % n; }
    Operation One();
    std::vector<SpliceRow> Rows();

    std::mt19937_64 engine_;
};

}  // namespace kyr::explore
