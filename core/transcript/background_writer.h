#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "transcript/record.h"
#include "transcript/transcript_writer.h"

namespace kyr {

// A TranscriptWriter on a thread of its own, so that turning bytes into
// base64 lines and writing them never holds up the caller (kyr record's
// forwarding). Records are written in order; each batch the thread takes is
// written as whole lines and flushed, so the file only ever ends in the middle
// of a line if the process dies inside a write. At most maxQueuedBytes of
// record data wait: beyond that Append waits for the thread (back-pressure
// rather than unbounded memory).
class BackgroundTranscriptWriter {
  public:
    explicit BackgroundTranscriptWriter(std::size_t maxQueuedBytes = 8 * 1024 * 1024)
        : maxQueued_(maxQueuedBytes) {}
    ~BackgroundTranscriptWriter();
    BackgroundTranscriptWriter(const BackgroundTranscriptWriter&) = delete;
    BackgroundTranscriptWriter& operator=(const BackgroundTranscriptWriter&) = delete;

    // Writes the header at once (so a bad path is known now) and starts the thread.
    bool Open(const std::string& path, const TranscriptHeader& header, std::string& error,
              TranscriptWriter::Mode mode = TranscriptWriter::Mode::Replace);

    // Queues a record. False once a write has failed (see LastError).
    bool Append(Record record);

    // Writes everything queued, then stops the thread and closes the file.
    // False when any write failed.
    bool Close();

    std::string LastError() const;

  private:
    void Run();

    TranscriptWriter writer_;
    std::size_t maxQueued_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Record> queue_;
    std::size_t queuedBytes_ = 0;
    bool closing_ = false;
    bool idle_ = false;  // the thread waits for records: the next Append wakes it
    bool failed_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace kyr
