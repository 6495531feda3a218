// What the session store holds on the heap over a long session: at its bound
// it must neither grow nor churn the heap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heap_counter.h"
#include "session/session_store.h"

namespace kyr {
namespace {

using test::HeapNow;

// A record as the console keeps it: a time stamp too long to sit inside the
// string itself, and the bytes of a request or an answer.
Record Wire(std::uint64_t seq, Direction dir, std::size_t bytes) {
    Record r;
    r.seq = seq;
    r.time = "2026-03-05T09:07:03.120Z";
    r.conn = 1;
    r.dir = dir;
    r.data = std::string(bytes, dir == Direction::Tx ? 't' : 'r');
    return r;
}

// One sweep's worth: requests of two sizes (with and without a mirror), each
// followed by its short answer.
std::vector<Record> Sweep(std::uint64_t firstSeq) {
    std::vector<Record> records;
    for (std::uint64_t i = 0; i < 8; ++i) {
        records.push_back(Wire(firstSeq + 2 * i, Direction::Tx, i % 2 == 0 ? 1301 : 1003));
        records.push_back(Wire(firstSeq + 2 * i + 1, Direction::Rx, 149));
    }
    return records;
}

TEST(SessionStoreMemory, AtItsBoundANewRecordTakesTheMemoryOfTheOneDropped) {
    constexpr std::size_t kBound = 160;  // ten sweeps
    SessionStore store({kBound, std::size_t{1} << 30});
    std::uint64_t seq = 1;
    for (; seq <= kBound; seq += 16) {
        for (const Record& r : Sweep(seq)) {
            store.Append(r);
        }
    }
    ASSERT_EQ(store.Dropped(), 0u);
    std::vector<std::vector<Record>> more;  // made before counting
    for (int sweep = 0; sweep < 100; ++sweep, seq += 16) {
        more.push_back(Sweep(seq));
    }

    const auto before = HeapNow();
    for (const auto& sweep : more) {
        for (const Record& r : sweep) {
            store.Append(r);
        }
    }
    const auto after = HeapNow();

    EXPECT_EQ(after.allocations - before.allocations, 0u);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_EQ(store.Dropped(), 1600u);
    ASSERT_EQ(store.Size(), kBound);
    EXPECT_EQ(store.At(0).seq, seq - kBound);
    EXPECT_EQ(store.Back().seq, seq - 1);
    EXPECT_EQ(store.Back().data, std::string(149, 'r'));
    EXPECT_EQ(store.At(0).data, std::string(1301, 't'));
    EXPECT_EQ(store.At(0).time, "2026-03-05T09:07:03.120Z");
}

struct BigThenSmallCase {
    const char* name;
    bool moved;  // appended as a temporary (a file read in) rather than a copy
    Direction dir;
    std::size_t bytes;
};

class SessionStoreBigBuffer : public ::testing::TestWithParam<BigThenSmallCase> {};

// A slot that once held a big answer must not keep its buffer for the small
// record that takes its place: the byte bound would not see that memory.
TEST_P(SessionStoreBigBuffer, IsNotKeptForASmallRecord) {
    const BigThenSmallCase& c = GetParam();
    constexpr std::size_t kBig = std::size_t{4} << 20;
    SessionStore store({2, std::size_t{1} << 30});
    const auto empty = HeapNow();
    store.Append(Wire(1, Direction::Rx, kBig));
    store.Append(Wire(2, Direction::Rx, 10));
    Record small = Wire(3, c.dir, c.bytes);
    if (c.dir == Direction::Event) {
        small.event = "closed";
    }
    if (c.moved) {
        store.Append(std::move(small));
    } else {
        store.Append(small);
    }
    ASSERT_EQ(store.At(0).seq, 2u);
    ASSERT_EQ(store.Back().seq, 3u);
    EXPECT_EQ(store.Back().data.size(), c.bytes);
    EXPECT_LT(HeapNow().liveBytes - empty.liveBytes, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStoreBigBuffer,
                         ::testing::Values(
                             // name, moved, direction, bytes
                             BigThenSmallCase{"copied_answer", false, Direction::Rx, 150},
                             BigThenSmallCase{"moved_answer", true, Direction::Rx, 150},
                             BigThenSmallCase{"copied_event", false, Direction::Event, 0},
                             BigThenSmallCase{"moved_event", true, Direction::Event, 0},
                             BigThenSmallCase{"copied_short_text", false, Direction::Rx, 5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SessionStoreMemory, ARecordDroppedForTheByteBoundTakesItsMemoryAlong) {
    constexpr std::size_t kBig = std::size_t{4} << 20;
    SessionStore store({100, 1000});
    const auto empty = HeapNow();
    store.Append(Wire(1, Direction::Rx, kBig));  // kept alone, the newest
    for (std::uint64_t seq = 2; seq <= 5; ++seq) {
        store.Append(Wire(seq, Direction::Rx, 100));
    }
    ASSERT_EQ(store.Dropped(), 1u);
    ASSERT_EQ(store.Size(), 4u);
    EXPECT_LT(HeapNow().liveBytes - empty.liveBytes, 64 * 1024);
}

}  // namespace
}  // namespace kyr
