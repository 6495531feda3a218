#include "fleet/shard.h"

#include <charconv>

namespace kyr {
namespace {

constexpr int kMostShards = 10000;

std::optional<int> Number(std::string_view text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

ShardChoice Checked(std::optional<int> index, std::optional<int> total, std::string source,
                    const std::string& what) {
    ShardChoice choice;
    if (!index || !total || *total < 1 || *total > kMostShards || *index < 1 || *index > *total) {
        choice.error = what + " is not a shard I/N with I from 1 to N and N from 1 to " +
                       std::to_string(kMostShards);
        return choice;
    }
    choice.shard = Shard{*index, *total, std::move(source)};
    return choice;
}

}  // namespace

std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool InShard(std::string_view deviceName, const Shard& shard) {
    return Fnv1a64(deviceName) % static_cast<std::uint64_t>(shard.total) ==
           static_cast<std::uint64_t>(shard.index - 1);
}

ShardChoice ParseShardOption(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return Checked(std::nullopt, std::nullopt, "", "--shard '" + std::string(text) + "'");
    }
    return Checked(Number(text.substr(0, slash)), Number(text.substr(slash + 1)), "--shard",
                   "--shard '" + std::string(text) + "'");
}

ShardChoice ShardFromEnvironment(const EnvironmentLookup& variable) {
    const auto nodeIndex = variable("CI_NODE_INDEX");
    const auto nodeTotal = variable("CI_NODE_TOTAL");
    if (nodeIndex || nodeTotal) {
        return Checked(Number(nodeIndex.value_or("")), Number(nodeTotal.value_or("")),
                       "CI_NODE_INDEX",
                       "CI_NODE_INDEX='" + nodeIndex.value_or("") + "' CI_NODE_TOTAL='" +
                           nodeTotal.value_or("") + "'");
    }
    const auto jobIndex = variable("JOB_COMPLETION_INDEX");
    if (jobIndex) {
        const auto zeroBased = Number(*jobIndex);
        const auto shards = variable("KYR_SHARDS");
        return Checked(
            zeroBased ? std::optional<int>(*zeroBased + 1) : std::nullopt,
            Number(shards.value_or("")), "JOB_COMPLETION_INDEX",
            "JOB_COMPLETION_INDEX='" + *jobIndex + "' KYR_SHARDS='" + shards.value_or("") + "'");
    }
    return {};
}

std::string ShardText(const Shard& shard) {
    return "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.total) + " (" +
           shard.source + ")";
}

}  // namespace kyr
