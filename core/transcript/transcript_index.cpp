#include "transcript/transcript_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "session/answer_timing.h"
#include "session/record_text.h"
#include "session/session_store.h"
#include "transcript/transcript_line.h"

namespace kyr {
namespace {

constexpr std::uint32_t kBigConn = UINT32_MAX;

// A line buffer bigger than this is given back after use: one big record
// read back must not keep its memory while small ones are shown.
constexpr std::size_t kKeptLineBuffer = std::size_t{4} << 20;

std::uint8_t FlagsOf(const Record& r) {
    auto flags = static_cast<std::uint8_t>(r.dir);
    if (r.dir == Direction::Event && r.event == kEventConnect) {
        flags |= TranscriptIndex::kOpensConnection;
    }
    return flags;
}

}  // namespace

RecordRow RowOf(const Record& record) {
    RecordRow row;
    row.seq = record.seq;
    row.tUs = record.tUs;
    row.time = record.time;
    row.dir = record.dir;
    row.bytes = record.dir == Direction::Event ? 0 : record.data.size();
    row.id = RecordIdOf(record);
    row.firstLine = FirstLineOf(record);
    return row;
}

void TranscriptIndex::Append(Part&& part) {
    const std::size_t oldSegments = m_segments.size();
    const std::size_t oldSize = Size();
    for (const Part::Entry& e : part.entries) {
        m_offset.push_back(e.offset);
        m_length.push_back(e.length);
        m_bytes.push_back(e.bytes);
        m_conn.push_back(e.conn);
        m_flags.push_back(e.flags);
    }
    for (IndexedSegment& segment : part.segments) {
        m_segments.push_back(std::move(segment));
    }
    for (auto& [at, row] : part.rows) {
        m_rows.emplace(at, std::move(row));
    }
    m_dataBytes += part.dataBytes;
    // Records belong to the latest segment begun before them.
    const std::size_t from = oldSegments > 0 ? oldSegments - 1 : 0;
    for (std::size_t k = from; k < m_segments.size(); ++k) {
        const std::size_t end = k + 1 < m_segments.size() ? m_segments[k + 1].first : Size();
        m_segments[k].count = end - m_segments[k].first;
    }
    for (std::size_t i = oldSize, k = from; i < Size() && k < m_segments.size(); ++i) {
        while (k + 1 < m_segments.size() && m_segments[k + 1].first <= i) {
            ++k;
        }
        m_segments[k].dataBytes += m_bytes[i];
    }
    part = {};
}

TranscriptIndex TranscriptIndex::Slice(std::size_t from, std::size_t to) const {
    Part part;
    part.segments.push_back(IndexedSegment{{}, 0, 0, 0, 0});
    for (std::size_t i = from; i < to; ++i) {
        part.entries.push_back(
            Part::Entry{m_offset[i], m_length[i], m_bytes[i], m_conn[i], m_flags[i]});
    }
    TranscriptIndex slice;
    slice.Append(std::move(part));
    return slice;
}

Direction TranscriptIndex::Dir(std::size_t i) const {
    return static_cast<Direction>(m_flags[i] & kDirMask);
}

bool TranscriptIndex::OpensConnection(std::size_t i) const {
    return (m_flags[i] & kOpensConnection) != 0;
}

bool TranscriptIndex::BeginsMessage(std::size_t i) const {
    return (m_flags[i] & kBeginsMessage) != 0;
}

const RecordRow* TranscriptIndex::KeptRow(std::size_t i) const {
    const auto found = m_rows.find(i);
    return found == m_rows.end() ? nullptr : &found->second;
}

std::size_t TranscriptIndex::MemoryBytes() const {
    std::size_t n = m_offset.MemoryBytes() + m_length.MemoryBytes() + m_bytes.MemoryBytes() +
                    m_conn.MemoryBytes() + m_flags.MemoryBytes();
    for (const auto& [at, row] : m_rows) {
        n += sizeof(row) + row.time.capacity() + row.id.capacity() + row.firstLine.capacity() +
             sizeof(at) + 16;
    }
    return n;
}

TranscriptIndexer::TranscriptIndexer(TranscriptLimits limits) : m_stream(std::move(limits)) {}

bool TranscriptIndexer::Open(const std::string& path) {
    m_error.file = path;
    return m_stream.Open(path);
}

bool TranscriptIndexer::Refuse(std::string message) {
    m_error.line = m_stream.Line();
    m_error.message = std::move(message);
    return false;
}

void TranscriptIndexer::Take(const Record& r, TranscriptIndex::Part& part) {
    TranscriptIndex::Part::Entry e;
    e.offset = m_stream.LineOffset();
    e.length = static_cast<std::uint32_t>(m_stream.LineLength());
    e.bytes = static_cast<std::uint32_t>(r.dir == Direction::Event ? 0 : r.data.size());
    e.conn = r.conn >= kBigConn ? kBigConn : static_cast<std::uint32_t>(r.conn);
    e.flags = FlagsOf(r);
    if (r.dir == Direction::Rx) {
        // Framed from the connection's first arrival, as an answer's timing
        // frames them: where a message begins, framing may start again.
        HttpStreamFramer& framer = m_answers[r.conn];
        if (framer.PendingBytes() == 0 && !framer.Lost()) {
            e.flags |= TranscriptIndex::kBeginsMessage;
        }
        static_cast<void>(framer.Feed(r.data));
    } else if (r.dir == Direction::Event) {
        m_answers.erase(r.conn);  // a connection begun or ended: its framing too
    }
    if (m_stream.LineLength() > TranscriptIndex::kKeptRowLine) {
        part.rows.emplace_back(m_records, RowOf(r));
    }
    part.dataBytes += e.bytes;
    part.entries.push_back(e);
    ++m_records;
}

TranscriptIndexer::State TranscriptIndexer::Step(std::uint64_t bytes, TranscriptIndex::Part& part) {
    if (!m_error.message.empty()) {
        return State::Failed;
    }
    const std::uint64_t until = m_read + std::max<std::uint64_t>(bytes, 1);
    while (m_read < until) {
        switch (m_stream.Next()) {
            case TranscriptStream::Item::Header:
                part.segments.push_back(
                    IndexedSegment{m_stream.SegmentHeader(), m_stream.HeaderLine(), m_records, 0});
                m_answers.clear();
                break;
            case TranscriptStream::Item::Record:
                if (m_stream.LineLength() >= UINT32_MAX) {
                    Refuse("the line is 4 GiB or longer, more than an index takes");
                    return State::Failed;
                }
                Take(m_stream.Current(), part);
                break;
            case TranscriptStream::Item::End:
                return State::Done;
            case TranscriptStream::Item::Error:
                m_error = m_stream.Error();
                return State::Failed;
        }
        m_read = m_stream.LineOffset() + m_stream.LineLength() + 1;
    }
    return State::More;
}

IndexedRecordReader::~IndexedRecordReader() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool IndexedRecordReader::Open(const std::string& path, std::string& error) {
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<Record> IndexedRecordReader::Read(std::uint64_t offset, std::uint32_t length,
                                                std::string& error) {
    m_line.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n =
            ::pread(m_fd, m_line.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = m_path + ": the file changed since it was opened (no record at byte " +
                    std::to_string(offset) + ")";
            if (n < 0) {
                error = m_path + ": read failed at byte " + std::to_string(offset + got) + ": " +
                        std::strerror(errno);
            }
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    std::string why;
    auto parsed = ParseLaterLine(m_line, why);
    if (m_line.capacity() > kKeptLineBuffer) {
        std::string().swap(m_line);
    }
    if (!parsed || !std::holds_alternative<Record>(*parsed)) {
        error = m_path + ": the file changed since it was opened (no record at byte " +
                std::to_string(offset) + ")";
        return std::nullopt;
    }
    return std::move(std::get<Record>(*parsed));
}

namespace {

// Where framing the request's connection may begin: its "connect" event or
// the latest arrival that begins a message, within the horizon.
std::size_t FramingStart(const TranscriptIndex& index, const IndexedSegment& segment, std::size_t i,
                         std::size_t horizon) {
    const std::uint32_t conn = index.Conn(i);
    const std::size_t stop = std::max(segment.first, i > horizon ? i - horizon : 0);
    for (std::size_t k = i; k > stop; --k) {
        const std::size_t at = k - 1;
        if (index.Conn(at) == conn && (index.OpensConnection(at) || index.BeginsMessage(at))) {
            return at;
        }
    }
    return stop;
}

}  // namespace

std::optional<std::string> IndexedRoundTripText(const TranscriptIndex& index,
                                                const IndexedSegment& segment, std::size_t i,
                                                IndexedRecordReader& reader,
                                                std::uint64_t lineBudget) {
    constexpr std::size_t kHorizon = kRoundTripHorizon;
    std::string error;
    bool overBudget = false;
    const auto request = reader.Read(index, i, error);
    if (!request) {
        return error;
    }
    // The records of the connection only, from where framing may begin; the
    // later ones read a few at a time until the answer is among them.
    SessionStore near({SIZE_MAX, SIZE_MAX});
    const auto add = [&](std::size_t at) {
        if (index.Conn(at) != index.Conn(i)) {
            return true;
        }
        if (index.Length(at) > lineBudget) {
            overBudget = true;
            return false;
        }
        lineBudget -= index.Length(at);
        auto r = reader.Read(index, at, error);
        if (!r) {
            return false;
        }
        if (r->conn == request->conn) {
            near.Append(std::move(*r));
        }
        return true;
    };
    const auto failed = [&]() -> std::optional<std::string> {
        if (overBudget) {
            return std::nullopt;
        }
        return error;
    };
    for (std::size_t at = FramingStart(index, segment, i, kHorizon); at < i; ++at) {
        if (!add(at)) {
            return failed();
        }
    }
    const std::size_t txAt = near.Size();
    near.Append(*request);
    const std::size_t end = std::min(segment.first + segment.count, i + 1 + kHorizon);
    std::size_t next = i + 1;
    for (std::size_t want = 8;; want *= 4) {
        const std::size_t until = std::min(end, next + want);
        for (; next < until; ++next) {
            if (!add(next)) {
                return failed();
            }
        }
        if (next >= end || AnswerSpanFor(near, txAt) || AnswerIndexFor(near, txAt)) {
            return RoundTripText(near, txAt);
        }
    }
}

}  // namespace kyr
