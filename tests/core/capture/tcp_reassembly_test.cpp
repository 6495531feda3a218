#include "capture/tcp_reassembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr::capture {
namespace {

// One thing done to a stream: a segment, an ACK from the other side, a FIN,
// or the end of the capture.
struct Op {
    enum Kind { Seg, Ack, Fin, Flush } kind;
    std::uint32_t seq = 0;
    std::string payload;
    std::uint32_t cut = 0;
};

Op S(std::uint32_t seq, std::string payload, std::uint32_t cut = 0) {
    return {Op::Seg, seq, std::move(payload), cut};
}
Op A(std::uint32_t ack) {
    return {Op::Ack, ack, {}, 0};
}
Op F(std::uint32_t seq) {
    return {Op::Fin, seq, {}, 0};
}
const Op kFlush{Op::Flush, 0, {}, 0};

struct ReassemblyCase {
    const char* what;
    std::optional<std::uint32_t> syn;
    std::vector<Op> ops;
    std::vector<std::string> out;  // "ab" for bytes, "lost 2", "cut 3"
};

const ReassemblyCase kCases[] = {
    {"in order", 100, {S(101, "ab"), S(103, "cd")}, {"ab", "cd"}},
    {"a retransmission is given once", 100, {S(101, "ab"), S(101, "ab"), S(103, "c")}, {"ab", "c"}},
    {"an overlap gives only the new bytes", 100, {S(101, "abc"), S(102, "bcde")}, {"abc", "de"}},
    {"an early segment waits for the bytes before it",
     100,
     {S(103, "cd"), S(101, "ab")},
     {"ab", "cd"}},
    {"two copies of an early segment",
     100,
     {S(103, "cd"), S(103, "cd"), S(101, "ab")},
     {"ab", "cd"}},
    {"an early segment that overlaps the gap's filler",
     100,
     {S(103, "cde"), S(101, "abcd")},
     {"abcd", "e"}},
    {"a gap the other side acknowledged is lost",
     100,
     {S(101, "ab"), S(105, "ef"), A(107), S(107, "g")},
     {"ab", "lost 2", "ef", "g"}},
    {"an ACK short of the held bytes waits",
     100,
     {S(101, "ab"), S(105, "ef"), A(103), S(103, "cd")},
     {"ab", "cd", "ef"}},
    {"missing bytes before a FIN are lost", 100, {S(101, "ab"), F(105)}, {"ab", "lost 2"}},
    {"held bytes at the end of the capture follow their gap",
     100,
     {S(101, "ab"), S(105, "ef"), kFlush},
     {"ab", "lost 2", "ef"}},
    {"bytes cut at the snapshot length are counted, never made up",
     100,
     {S(101, "ab", 3), S(106, "f")},
     {"ab", "cut 3", "f"}},
    {"a cut early segment",
     100,
     {S(103, "c", 2), S(101, "ab"), S(106, "f")},
     {"ab", "c", "cut 2", "f"}},
    {"sequence numbers that wrap",
     0xFFFFFFFDU,
     {S(0xFFFFFFFEU, "ab"), S(0, "cd"), S(2, "e")},
     {"ab", "cd", "e"}},
    {"an early segment across the wrap",
     0xFFFFFFFDU,
     {S(0, "cd"), S(0xFFFFFFFEU, "ab")},
     {"ab", "cd"}},
    {"a stream whose SYN the capture missed starts at its first bytes",
     std::nullopt,
     {S(5000, "ab"), S(5002, "cd")},
     {"ab", "cd"}},
    {"empty segments give nothing", 100, {S(101, ""), S(101, "a"), S(102, "")}, {"a"}},
};

TEST(TcpReassemblyTest, EveryCaseGivesTheExpectedPieces) {
    for (const ReassemblyCase& c : kCases) {
        std::vector<std::string> out;
        TcpReassembly stream(TcpReassembly::Sink{
            [&](std::string_view bytes, std::int64_t) { out.emplace_back(bytes); },
            [&](std::uint64_t n, std::int64_t) { out.push_back("lost " + std::to_string(n)); },
            [&](std::uint64_t n, std::int64_t) { out.push_back("cut " + std::to_string(n)); }});
        if (c.syn) {
            stream.Start(*c.syn);
        }
        for (const Op& op : c.ops) {
            switch (op.kind) {
                case Op::Seg:
                    stream.Segment(op.seq, op.payload, op.cut, 0);
                    break;
                case Op::Ack:
                    stream.Acknowledged(op.seq, 0);
                    break;
                case Op::Fin:
                    stream.Finish(op.seq, 0);
                    break;
                case Op::Flush:
                    stream.Flush(0);
                    break;
            }
        }
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// An early segment waits, and is given at the time its gap is filled: a
// transcript's times never go back.
TEST(TcpReassemblyTest, AWaitingSegmentIsGivenWhenItCanBeRead) {
    std::vector<std::int64_t> times;
    TcpReassembly stream(TcpReassembly::Sink{
        [&](std::string_view, std::int64_t t) { times.push_back(t); },
        [](std::uint64_t, std::int64_t) {}, [](std::uint64_t, std::int64_t) {}});
    stream.Start(100);
    stream.Segment(103, "cd", 0, 10);
    stream.Segment(101, "ab", 0, 20);
    EXPECT_EQ(times, (std::vector<std::int64_t>{20, 20}));
}

// Early segments that never see their gap filled do not pile up without end.
TEST(TcpReassemblyTest, HeldBytesAreBounded) {
    std::uint64_t lost = 0;
    std::uint64_t given = 0;
    TcpReassembly stream(TcpReassembly::Sink{
        [&](std::string_view bytes, std::int64_t) { given += bytes.size(); },
        [&](std::uint64_t n, std::int64_t) { lost += n; }, [](std::uint64_t, std::int64_t) {}});
    stream.Start(0);
    const std::string piece(64 * 1024, 'x');
    std::uint32_t seq = 1 + 10;  // ten bytes never come
    for (std::size_t sent = 0; sent <= TcpReassembly::kMaxHeldBytes; sent += piece.size()) {
        stream.Segment(seq, piece, 0, 0);
        seq += static_cast<std::uint32_t>(piece.size());
    }
    EXPECT_EQ(lost, 10u);
    EXPECT_GT(given, TcpReassembly::kMaxHeldBytes);
}

}  // namespace
}  // namespace kyr::capture
