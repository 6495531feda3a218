#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kyr/message_key.h"
#include "transcript/exchanges.h"
#include "transcript/transcript_reader.h"

namespace kyr::cli {

// A transcript's exchanges (of every segment, in file order), ready to answer
// requests with: each request is matched to the next exchange with the same
// id, command and category that its cursor has not used yet, so the order of
// answers is kept per request id. A cursor is what one replay has used: one
// per client connection replays the transcript from its beginning for each,
// one shared by all continues where the last connection stopped.
//
// The file is read once as a stream into an index: per exchange its key's
// group and where its answer's records are in the file, which are read back
// when the answer is asked for. So a transcript far bigger than memory is
// served, in memory that grows only with the number of its exchanges.
class RecordedDevice {
  public:
    struct Answer {
        bool found = false;
        std::size_t exchange = 0;     // 1-based number of the recorded exchange
        std::vector<Arrival> pieces;  // tUs relative to the recorded request
        bool closeAfter = false;      // the device closed the connection after it
    };

    // Per key: how many of its recorded exchanges this replay has used.
    class Cursor {
        friend class RecordedDevice;
        std::vector<std::size_t> used_;
    };

    RecordedDevice() = default;
    ~RecordedDevice();
    RecordedDevice(const RecordedDevice&) = delete;
    RecordedDevice& operator=(const RecordedDevice&) = delete;

    // Reads and indexes the transcript at `path` (checked as the reader
    // checks it). False with `error` set when it is not one; `cutShort` says
    // its last line was cut short (read up to the line before).
    bool Load(const std::string& path, const TranscriptLimits& limits, TranscriptError& error,
              bool& cutShort);

    std::size_t Segments() const { return segments_; }
    Cursor NewCursor() const;
    // The next unused recorded exchange of the key: its answer, read back
    // from the file. Not found when there is none, or when the file no
    // longer holds the records read at the start (changed since).
    Answer AnswerFor(const MessageKey& key, Cursor& cursor);
    std::size_t ExchangeCount() const { return exchanges_.size(); }
    // "exchange 3 G1002 add/groom" for each recorded exchange no cursor used
    // (with " (segment 2)" when the file holds several recordings).
    std::vector<QString> NeverAskedFor() const;

  private:
    // Where a record of an answer is: its line in the file.
    struct Place {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    struct Entry {
        std::uint32_t group = 0;    // into groups_
        std::uint32_t segment = 0;  // 1-based
        std::uint32_t plays = 0;
        bool closeAfter = false;
        std::int64_t requestTUs = 0;
        std::uint64_t firstPlace = 0;  // into places_ (or held_ when not read back)
        std::uint32_t placeCount = 0;
    };
    struct Group {
        MessageKey key;
        std::vector<std::uint32_t> entries;  // in order
    };
    bool Add(Exchange&& e, class KeyReader& keys);
    std::size_t SegmentOf(std::size_t entry) const;
    bool ReadBack(const Place& place, Arrival& arrival) const;
    static QString GroupName(const MessageKey& key);

    int fd_ = -1;  // the file, to read answers back from; -1: they are held
    std::size_t segments_ = 0;
    std::vector<std::size_t> segmentStarts_;  // the first entry of each segment
    std::vector<std::vector<Arrival>> held_;  // answers, when the file is not a regular one
    // Deques: they grow by blocks, never holding an old and a new copy at once.
    std::deque<Entry> exchanges_;
    std::deque<Place> places_;
    QHash<QString, std::uint32_t> groupOf_;  // key -> index into groups_
    std::vector<Group> groups_;
};

// The device's answer to a request it cannot find: status="error" with the reason.
QByteArray NotInTranscriptAnswer(const QString& requestId,
                                 const QString& reason = QStringLiteral("not in transcript"));

}  // namespace kyr::cli
