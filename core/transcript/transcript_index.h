#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "transcript/http_stream_framer.h"
#include "transcript/record.h"
#include "transcript/transcript_stream.h"

namespace kyr {

// A vector that grows by blocks: it never moves what it holds, so growing
// never holds an old and a new copy at once, and holds at most a block more
// than it needs (a vector that doubles holds up to twice).
template <typename T>
class BlockVector {
  public:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;

    void push_back(T value) {
        if (m_size % kBlock == 0) {
            m_blocks.push_back(std::make_unique<T[]>(kBlock));
        }
        m_blocks.back()[m_size % kBlock] = value;
        ++m_size;
    }
    T operator[](std::size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    std::size_t size() const { return m_size; }
    std::size_t MemoryBytes() const {
        return m_blocks.size() * kBlock * sizeof(T) +
               m_blocks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

  private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

// What a list of records shows of one: everything but its bytes.
struct RecordRow {
    std::uint64_t seq = 0;
    std::int64_t tUs = 0;
    std::string time;
    Direction dir = Direction::Event;
    std::uint64_t bytes = 0;  // of data; 0 for an event
    std::string id;           // RecordIdOf
    std::string firstLine;    // FirstLineOf
};
RecordRow RowOf(const Record& record);

// One recording of an indexed file: its header and the range of its records
// among all the file's records.
struct IndexedSegment {
    TranscriptHeader header;
    std::size_t headerLine = 0;  // 1-based line of its header in the file
    std::size_t first = 0;       // index of its first record
    std::size_t count = 0;
    std::uint64_t dataBytes = 0;  // of tx and rx data
};

// Where every record of a transcript file lies, and the little a table needs
// without reading it back: a few bytes a record (offset, length, size,
// direction, connection), so that a file bigger than memory can be listed;
// a record's bytes are read back by seek when it is shown. The rows of
// records with long lines are kept whole, so a table of big records
// scrolls without reading each one again.
class TranscriptIndex {
  public:
    // Lines longer than this keep their row in the index.
    static constexpr std::size_t kKeptRowLine = 64 * 1024;

    // Records read in one go, handed from the reader to the index (possibly
    // across threads): appended whole.
    struct Part {
        struct Entry {
            std::uint64_t offset = 0;
            std::uint32_t length = 0;
            std::uint32_t bytes = 0;
            std::uint32_t conn = 0;  // UINT32_MAX for that and any larger number
            std::uint8_t flags = 0;
        };
        std::vector<Entry> entries;
        std::vector<IndexedSegment> segments;  // begun in this part (count as far as read)
        std::vector<std::pair<std::size_t, RecordRow>> rows;  // kept rows, by record index
        std::uint64_t dataBytes = 0;
        bool Empty() const { return entries.empty() && segments.empty(); }
    };

    void Append(Part&& part);
    // Records [from, to) as an index of one segment of their own (for work on
    // another thread while this one grows).
    TranscriptIndex Slice(std::size_t from, std::size_t to) const;

    std::size_t Size() const { return m_offset.size(); }
    const std::vector<IndexedSegment>& Segments() const { return m_segments; }
    std::uint64_t Offset(std::size_t i) const { return m_offset[i]; }
    std::uint32_t Length(std::size_t i) const { return m_length[i]; }
    std::uint32_t Bytes(std::size_t i) const { return m_bytes[i]; }
    std::uint32_t Conn(std::size_t i) const { return m_conn[i]; }
    Direction Dir(std::size_t i) const;
    // A "connect" event: where a connection's records begin.
    bool OpensConnection(std::size_t i) const;
    // An arrival that begins an HTTP message of its connection (its
    // connection's earlier arrivals framed as whole messages).
    bool BeginsMessage(std::size_t i) const;
    // The row kept for a record with a long line, or nullptr.
    const RecordRow* KeptRow(std::size_t i) const;
    // Bytes of tx and rx data of all records so far.
    std::uint64_t DataBytes() const { return m_dataBytes; }
    // The memory the index holds, roughly.
    std::size_t MemoryBytes() const;

    enum Flag : std::uint8_t {
        kDirMask = 3,  // Direction
        kOpensConnection = 4,
        kBeginsMessage = 8,
    };

  private:
    BlockVector<std::uint64_t> m_offset;
    BlockVector<std::uint32_t> m_length;
    BlockVector<std::uint32_t> m_bytes;
    BlockVector<std::uint32_t> m_conn;
    BlockVector<std::uint8_t> m_flags;
    std::vector<IndexedSegment> m_segments;
    std::unordered_map<std::size_t, RecordRow> m_rows;
    std::uint64_t m_dataBytes = 0;
};

// Reads a transcript file once, as a stream, into index parts: every line
// checked as a reader checks it, the records' bytes never kept.
class TranscriptIndexer {
  public:
    enum class State { More, Done, Failed };

    explicit TranscriptIndexer(TranscriptLimits limits = {});
    // False when the file cannot be opened; Error() says why.
    bool Open(const std::string& path);
    // Reads on until `bytes` more of the file are read (at least one line)
    // or the file ends, adding what it read to part.
    State Step(std::uint64_t bytes, TranscriptIndex::Part& part);

    std::uint64_t BytesRead() const { return m_read; }
    bool CutShort() const { return m_stream.CutShort(); }
    const TranscriptError& Error() const {
        return m_error.message.empty() ? m_stream.Error() : m_error;
    }

  private:
    void Take(const Record& record, TranscriptIndex::Part& part);
    bool Refuse(std::string message);

    TranscriptStream m_stream;
    std::size_t m_records = 0;                            // indexed so far, in all parts
    std::uint64_t m_read = 0;                             // bytes of the lines read
    std::map<std::uint64_t, HttpStreamFramer> m_answers;  // per connection of the segment
    TranscriptError m_error;
};

// Reads records of an indexed file back by seek.
class IndexedRecordReader {
  public:
    IndexedRecordReader() = default;
    ~IndexedRecordReader();
    IndexedRecordReader(const IndexedRecordReader&) = delete;
    IndexedRecordReader& operator=(const IndexedRecordReader&) = delete;

    bool Open(const std::string& path, std::string& error);
    // The record of the line at [offset, offset + length); none with the
    // reason when the file no longer holds it there (it was changed).
    std::optional<Record> Read(std::uint64_t offset, std::uint32_t length, std::string& error);
    std::optional<Record> Read(const TranscriptIndex& index, std::size_t i, std::string& error) {
        return Read(index.Offset(i), index.Length(i), error);
    }

  private:
    int m_fd = -1;
    std::string m_path;
    std::string m_line;
};

// The line the Exchanges window shows for the request at index i of a
// segment of an indexed file (as RoundTripText for records in memory),
// reading back only the records of its connection around it; none when that
// would read more than `lineBudget` bytes of lines (a big answer: the caller
// may time it elsewhere).
inline constexpr std::size_t kRoundTripHorizon = 10'000;
std::optional<std::string> IndexedRoundTripText(const TranscriptIndex& index,
                                                const IndexedSegment& segment, std::size_t i,
                                                IndexedRecordReader& reader,
                                                std::uint64_t lineBudget = UINT64_MAX);

}  // namespace kyr
