#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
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

    explicit RecordedDevice(const Transcript& transcript);

    Cursor NewCursor() const;
    Answer AnswerFor(const MessageKey& key, Cursor& cursor);
    std::size_t ExchangeCount() const { return exchanges_.size(); }
    // "exchange 3 G1002 add/groom" for each recorded exchange no cursor used
    // (with " (segment 2)" when the file holds several recordings).
    std::vector<QString> NeverAskedFor() const;

  private:
    struct Entry {
        MessageKey key;
        Exchange exchange;
        bool closeAfter = false;
        std::size_t segment = 0;  // 1-based when the file holds several, else 0
        std::size_t plays = 0;
    };
    void AddSegment(const std::vector<Record>& records, std::size_t segment);
    static QString GroupName(const MessageKey& key);

    std::vector<Entry> exchanges_;
    QHash<QString, std::size_t> groupOf_;           // key -> index into groups_
    std::vector<std::vector<std::size_t>> groups_;  // entries of one key, in order
};

// The device's answer to a request it cannot find: status="error" with the reason.
QByteArray NotInTranscriptAnswer(const QString& requestId,
                                 const QString& reason = QStringLiteral("not in transcript"));

}  // namespace kyr::cli
