#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "session/session_store.h"
#include "transcript/record.h"
#include "transcript/transcript_index.h"

namespace kyr {

// Writes the records as a whole transcript file, a segment per device (as
// --record cuts them, SegmentCutter): to a temporary file beside it first,
// which then takes the file's place, so a failed save never leaves half a
// transcript and never spoils the file it was to replace. False with the
// reason, "PATH: why".
bool SaveTranscriptFile(const QString& path, const TranscriptHeader& header,
                        const SessionStore& store, QString* error);

// A transcript file shown from its index: its records stay in the file and
// are read back by seek, so a file bigger than memory can be shown.
struct IndexedFile {
    std::string path;
    TranscriptIndex index;
    mutable IndexedRecordReader reader;

    // Record `i` of the file (of all its segments); none with the reason.
    std::optional<Record> Read(std::size_t i, std::string& error) const {
        return reader.Read(index, i, error);
    }
};

// Indexes the rest of a file on a worker thread, handing what it read to
// the event loop a part at a time (a few MB of the file each), so that the
// rows come while the file is read and the console is never held.
class IndexingJob : public QObject {
    Q_OBJECT
  public:
    // Bytes of the file read for a part.
    static constexpr std::uint64_t kPartBytes = std::uint64_t{4} << 20;

    explicit IndexingJob(std::unique_ptr<TranscriptIndexer> indexer);
    ~IndexingJob() override;  // stops the reading at the next part

    // On the event loop: each part, then the end once (ok, or "FILE:LINE:
    // why", and whether the file was cut short).
    using PartTaker = std::function<void(TranscriptIndex::Part&&)>;
    using EndTaker = std::function<void(bool ok, const QString& error, bool cutShort)>;
    void Start(PartTaker onPart, EndTaker onEnd);
    bool Running() const { return m_running; }
    // Bytes of the file read so far (as far as parts were handed over).
    std::uint64_t BytesRead() const { return m_bytesRead; }

  private:
    struct Shared {
        std::unique_ptr<TranscriptIndexer> indexer;
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
    std::uint64_t m_bytesRead = 0;
};

// One segment of a transcript file (one recording, with its own header):
// read into a store that keeps all of it (a capture's import), or found in
// the file's index (a transcript: records `first` on of the index).
struct OpenedSegment {
    TranscriptHeader header;
    std::size_t headerLine = 0;  // 1-based line of its header in the file
    SessionStore store;
    std::size_t first = 0;
};

// A transcript file read back, every segment of it, and the one shown.
struct OpenedTranscript {
    bool ok = false;
    QString error;                        // "FILE:LINE: what is wrong"
    std::vector<OpenedSegment> segments;  // in file order; at least one when ok
    std::size_t shown = 0;
    bool cutShort = false;
    QString notes;  // what a capture's import left out or found missing, or empty
    // A transcript file: indexed, its segments' stores empty; the job reads
    // the rest of it when it was not read whole at once.
    std::unique_ptr<IndexedFile> file;
    std::unique_ptr<IndexingJob> job;
    std::uint64_t fileSize = 0;
    // The record shown, read back from the file, and its index in the segment.
    std::optional<Record> loaded;
    std::size_t loadedIndex = 0;

    bool Indexed() const { return file != nullptr; }
    // The records of the segment shown (as far as indexed).
    std::size_t ShownCount() const;
    // Reads record `index` of the segment shown back into `loaded`; false
    // (with the reason in `failed`) when it cannot or index is -1.
    bool LoadShown(qint64 index, QString* failed);
    // Segments the index found since, added to `segments`; how many.
    std::size_t TakeNewSegments();

    const OpenedSegment& Shown() const { return segments[shown]; }
    // "segment 2 of 3, from line 41", or empty for a file of one segment.
    QString ShownText() const;
};
// Indexes a transcript file: its first part at once (so that a small file
// is shown, or refused with the reason, when this returns), the rest by the
// job, started by the caller.
OpenedTranscript OpenTranscriptFile(const QString& path);

// Lines longer than this are read back on a worker thread, not on the event
// loop (a line is read and decoded at 3 to 5 ms a MB on a busy machine).
inline constexpr std::uint64_t kReadAtOnceLine = std::uint64_t{4} << 20;

// Reads the record of the line at [offset, offset + length) of the file on
// a worker thread; `done` gets it (or the reason) on the event loop, unless
// `context` is gone by then.
using RecordTaker = std::function<void(std::shared_ptr<Record> record, const QString& error)>;
void ReadRecordInBackground(QObject* context, const std::string& path, std::uint64_t offset,
                            std::uint32_t length, RecordTaker done);
// IndexedRoundTripText of the request at `at` (of all the file's records)
// of the segment shown, on a worker thread, over a slice of the index (the
// index itself may grow meanwhile).
void TimeRoundTripInBackground(QObject* context, const OpenedTranscript& file, std::size_t at,
                               std::function<void(const QString& text)> done);

// Writes a segment of an indexed file as SaveTranscriptFile writes a store,
// reading its records back one at a time.
bool SaveIndexedSegment(const QString& path, const TranscriptHeader& header,
                        const IndexedFile& file, std::size_t first, std::size_t count,
                        QString* error);

}  // namespace kyr
