#include "session/session_store.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

namespace kyr {
namespace {

Record Rx(std::uint64_t seq, std::string data) {
    Record r;
    r.seq = seq;
    r.dir = Direction::Rx;
    r.data = std::move(data);
    return r;
}

TEST(SessionStore, DefaultBoundIsAHundredThousandRecordsOr512MB) {
    const SessionStore store;
    EXPECT_EQ(store.Limits().records, 100000u);
    EXPECT_EQ(store.Limits().bytes, 536870912u);
}

TEST(SessionStore, KeepsRecordsInOrderWithinTheBound) {
    SessionStore store;
    for (std::uint64_t s = 1; s <= 5; ++s) {
        store.Append(Rx(s, "abc"));
    }
    ASSERT_EQ(store.Size(), 5u);
    EXPECT_EQ(store.At(0).seq, 1u);
    EXPECT_EQ(store.Back().seq, 5u);
    EXPECT_EQ(store.Bytes(), 15u);
    EXPECT_EQ(store.Dropped(), 0u);
}

struct BoundCase {
    const char* name;
    SessionStore::Bound bound;
    int appended;
    std::size_t recordBytes;
    std::size_t kept;
    std::uint64_t firstKept;
};

class SessionStoreBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SessionStoreBound, DropsTheOldestFirstAndCountsThem) {
    const BoundCase& c = GetParam();
    SessionStore store(c.bound);
    for (int s = 1; s <= c.appended; ++s) {
        store.Append(Rx(static_cast<std::uint64_t>(s), std::string(c.recordBytes, 'x')));
    }
    ASSERT_EQ(store.Size(), c.kept);
    EXPECT_EQ(store.At(0).seq, c.firstKept);
    EXPECT_EQ(store.Back().seq, static_cast<std::uint64_t>(c.appended));
    EXPECT_EQ(store.Dropped(), static_cast<std::uint64_t>(c.appended) - c.kept);
    EXPECT_EQ(store.Bytes(), c.kept * c.recordBytes);
    EXPECT_EQ(store.Appended(), static_cast<std::uint64_t>(c.appended));
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStoreBound,
                         ::testing::Values(
                             // name, {records, bytes}, appended, bytes each, kept, first kept
                             BoundCase{"by_count", {3, 1000}, 10, 4, 3, 8},
                             BoundCase{"by_bytes", {100, 10}, 10, 4, 2, 9},
                             BoundCase{"count_and_bytes_exactly_full", {4, 16}, 4, 4, 4, 1},
                             BoundCase{"one_over_the_byte_bound", {4, 15}, 4, 4, 3, 2},
                             // A record bigger than the whole bound is still kept, alone.
                             BoundCase{"newest_kept_however_big", {10, 5}, 3, 50, 1, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SessionStore, EventTextsCountAsBytes) {
    SessionStore store({10, 12});
    Record connect;
    connect.dir = Direction::Event;
    connect.event = "connected";  // 9 bytes
    store.Append(connect);
    store.Append(Rx(2, "1234"));  // 13 bytes in all: the event goes
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_EQ(store.Dropped(), 1u);
    EXPECT_EQ(store.Bytes(), 4u);
}

TEST(SessionStore, ClearEmptiesAndResetsTheCount) {
    SessionStore store({1, 100});
    store.Append(Rx(1, "a"));
    store.Append(Rx(2, "b"));
    ASSERT_EQ(store.Dropped(), 1u);
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.Dropped(), 0u);
    EXPECT_EQ(store.Bytes(), 0u);
}

TEST(SessionStore, FindsARecordByItsNumberWhileItIsKept) {
    SessionStore store({3, 1000});
    for (std::uint64_t s : {2u, 4u, 6u, 8u, 10u}) {
        store.Append(Rx(s, "x"));
    }
    EXPECT_EQ(store.IndexOfSeq(6), 0u);
    EXPECT_EQ(store.IndexOfSeq(10), 2u);
    EXPECT_EQ(store.IndexOfSeq(4), std::nullopt);  // dropped
    EXPECT_EQ(store.IndexOfSeq(7), std::nullopt);  // never was
    EXPECT_EQ(store.IndexOfSeq(11), std::nullopt);
}

struct RingCase {
    const char* name;
    SessionStore::Bound bound;
    std::size_t mostBytes;  // records of 0 to this many bytes
    bool moved;
};

class SessionStoreRing : public ::testing::TestWithParam<RingCase> {};

// Records of random sizes, so that the count bound, the byte bound, or both
// drop records while the ring of slots fills, wraps and grows: the store must
// keep exactly the records a plain queue under the same rules keeps.
TEST_P(SessionStoreRing, KeepsWhatAPlainQueueKeeps) {
    const RingCase& c = GetParam();
    SessionStore store(c.bound);
    std::deque<Record> expected;
    std::size_t expectedBytes = 0;
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> size(0, c.mostBytes);
    for (std::uint64_t seq = 1; seq <= 2000; ++seq) {
        Record r = Rx(seq, std::string(size(random), static_cast<char>('a' + seq % 26)));
        expectedBytes += r.data.size();
        expected.push_back(r);
        while (expected.size() > 1 &&
               (expected.size() > c.bound.records || expectedBytes > c.bound.bytes)) {
            expectedBytes -= expected.front().data.size();
            expected.pop_front();
        }
        if (c.moved) {
            store.Append(std::move(r));
        } else {
            store.Append(r);
        }
        ASSERT_EQ(store.Size(), expected.size()) << "after record " << seq;
        ASSERT_EQ(store.Bytes(), expectedBytes) << "after record " << seq;
        ASSERT_EQ(store.At(0).seq, expected.front().seq) << "after record " << seq;
    }
    EXPECT_EQ(store.Dropped(), 2000u - expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(store.At(i).seq, expected[i].seq);
        ASSERT_EQ(store.At(i).data, expected[i].data);
        ASSERT_EQ(store.IndexOfSeq(expected[i].seq), i);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStoreRing,
                         ::testing::Values(
                             // name, {records, bytes}, most bytes, moved
                             RingCase{"count_bound", {37, 1u << 30}, 40, false},
                             RingCase{"byte_bound", {1000, 900}, 40, false},
                             RingCase{"both_bounds", {50, 1200}, 60, false},
                             RingCase{"both_bounds_moved", {50, 1200}, 60, true},
                             RingCase{"records_bigger_than_the_byte_bound", {20, 30}, 80, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kyr
