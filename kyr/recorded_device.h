#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "kyr/message_key.h"
#include "transcript/exchanges.h"
#include "transcript/transcript_reader.h"

namespace kyr::cli {

// A transcript's exchanges, ready to answer requests with: each request is
// matched to the next not yet used recorded exchange with the same id,
// command and category, so the order of answers is kept per request id.
class RecordedDevice {
  public:
    struct Answer {
        bool found = false;
        std::size_t exchange = 0;     // 1-based number of the recorded exchange
        std::vector<Arrival> pieces;  // tUs relative to the recorded request
        bool closeAfter = false;      // the device closed the connection after it
    };

    explicit RecordedDevice(const Transcript& transcript);

    Answer AnswerFor(const MessageKey& key);
    std::size_t ExchangeCount() const { return exchanges_.size(); }

  private:
    struct Entry {
        MessageKey key;
        Exchange exchange;
        bool closeAfter = false;
        bool used = false;
    };
    std::vector<Entry> exchanges_;
};

// The device's answer to a request it cannot find: status="error" with the reason.
QByteArray NotInTranscriptAnswer(const QString& requestId);

}  // namespace kyr::cli
