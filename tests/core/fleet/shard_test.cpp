#include "fleet/shard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kyr {
namespace {

TEST(Shard, HashIsFnv1a64) {
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

TEST(Shard, EveryDeviceInExactlyOneShard) {
    std::map<int, int> perShard;
    for (int d = 0; d < 1000; ++d) {
        const std::string name = "rx-" + std::to_string(d);
        int owners = 0;
        for (int i = 1; i <= 16; ++i) {
            if (InShard(name, Shard{i, 16, "--shard"})) {
                ++owners;
                ++perShard[i];
            }
        }
        EXPECT_EQ(owners, 1) << name;
    }
    EXPECT_EQ(perShard.size(), 16u);  // the names spread over all of them
    EXPECT_TRUE(InShard("anything", Shard{1, 1, "--shard"}));
}

TEST(Shard, OptionIsIndexOverTotalFromOne) {
    const ShardChoice ok = ParseShardOption("3/16");
    ASSERT_TRUE(ok.shard);
    EXPECT_EQ(ok.shard->index, 3);
    EXPECT_EQ(ok.shard->total, 16);
    EXPECT_EQ(ShardText(*ok.shard), "shard 3/16 (--shard)");
    for (const char* bad : {"0/4", "5/4", "1/0", "3", "a/4", "1/4x", "-1/4", "1/10001", ""}) {
        const ShardChoice choice = ParseShardOption(bad);
        EXPECT_FALSE(choice.shard) << bad;
        EXPECT_NE(choice.error, "") << bad;
    }
}

TEST(Shard, EngineVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        int index;  // 0: no shard
        int total;
        const char* source;
        bool error;
    };
    const Case cases[] = {
        {{}, 0, 0, "", false},
        {{{"CI_NODE_INDEX", "2"}, {"CI_NODE_TOTAL", "4"}}, 2, 4, "CI_NODE_INDEX", false},
        {{{"JOB_COMPLETION_INDEX", "0"}, {"KYR_SHARDS", "16"}},
         1,
         16,
         "JOB_COMPLETION_INDEX",
         false},
        {{{"JOB_COMPLETION_INDEX", "15"}, {"KYR_SHARDS", "16"}},
         16,
         16,
         "JOB_COMPLETION_INDEX",
         false},
        {{{"JOB_COMPLETION_INDEX", "16"}, {"KYR_SHARDS", "16"}}, 0, 0, "", true},
        {{{"JOB_COMPLETION_INDEX", "3"}}, 0, 0, "", true},
        {{{"CI_NODE_INDEX", "5"}, {"CI_NODE_TOTAL", "4"}}, 0, 0, "", true},
        {{{"CI_NODE_INDEX", "1"}}, 0, 0, "", true},
        // GitLab's variables win over a Kubernetes index that happens to be set too.
        {{{"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "2"}, {"JOB_COMPLETION_INDEX", "1"}},
         1,
         2,
         "CI_NODE_INDEX",
         false},
    };
    for (const Case& c : cases) {
        const ShardChoice choice = ShardFromEnvironment([&](const char* name) {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(!choice.error.empty(), c.error) << choice.error;
        if (c.index == 0) {
            EXPECT_FALSE(choice.shard);
            continue;
        }
        ASSERT_TRUE(choice.shard);
        EXPECT_EQ(choice.shard->index, c.index);
        EXPECT_EQ(choice.shard->total, c.total);
        EXPECT_EQ(choice.shard->source, c.source);
    }
}

}  // namespace
}  // namespace kyr
