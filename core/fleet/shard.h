#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// One part of a fleet, counted from 1: shard `index` of `total`.
struct Shard {
    int index = 1;
    int total = 1;
    std::string source;  // where it came from: "--shard", "CI_NODE_INDEX", "JOB_COMPLETION_INDEX"
};

// 64-bit FNV-1a: the same name lands on the same shard on every machine.
std::uint64_t Fnv1a64(std::string_view bytes);

// Whether the device of that name is run by this shard.
bool InShard(std::string_view deviceName, const Shard& shard);

struct ShardChoice {
    std::optional<Shard> shard;  // none: run every device
    std::string error;           // set when the option or the variables are bad
};

// "--shard I/N", I from 1 to N, N from 1 to 10000.
ShardChoice ParseShardOption(std::string_view text);

// Without --shard, what CI engines set: CI_NODE_INDEX and CI_NODE_TOTAL
// (GitLab's parallel jobs, counted from 1), else JOB_COMPLETION_INDEX
// (a Kubernetes Indexed Job, counted from 0) with KYR_SHARDS. `variable`
// gives an environment variable's value, nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
ShardChoice ShardFromEnvironment(const EnvironmentLookup& variable);

// "shard 3/16 (CI_NODE_INDEX)", for the run's first line.
std::string ShardText(const Shard& shard);

}  // namespace kyr
