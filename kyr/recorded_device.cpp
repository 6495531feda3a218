#include "kyr/recorded_device.h"

#include <map>

namespace kyr::cli {
namespace {

// For each exchange: did the device close its connection right after it?
// The last exchange on a connection before a "closed by peer" event.
std::vector<bool> ClosedAfter(const std::vector<Record>& records,
                              const std::vector<Exchange>& exchanges) {
    std::vector<bool> closed(exchanges.size(), false);
    for (const Record& r : records) {
        if (r.dir != Direction::Event || r.event != kEventClosedByPeer) {
            continue;
        }
        std::size_t last = exchanges.size();
        for (std::size_t i = 0; i < exchanges.size(); ++i) {
            if (exchanges[i].conn == r.conn && exchanges[i].requestTUs <= r.tUs) {
                last = i;
            }
        }
        if (last < exchanges.size()) {
            closed[last] = true;
        }
    }
    return closed;
}

}  // namespace

RecordedDevice::RecordedDevice(const Transcript& transcript) {
    std::vector<Exchange> all = ExchangesOf(transcript.records);
    const std::vector<bool> closed = ClosedAfter(transcript.records, all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].request.empty() || !all[i].requestWhole) {
            continue;  // nothing a client could send to match
        }
        const MessageKey key = KeyOfMessage(QByteArray::fromStdString(all[i].request));
        exchanges_.push_back(Entry{key, std::move(all[i]), closed[i], false});
    }
}

RecordedDevice::Answer RecordedDevice::AnswerFor(const MessageKey& key) {
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
        Entry& e = exchanges_[i];
        if (!e.used && e.key.element == key.element && e.key.id == key.id &&
            e.key.command == key.command && e.key.category == key.category) {
            e.used = true;
            Answer a{true, i + 1, e.exchange.answer, e.closeAfter};
            for (Arrival& piece : a.pieces) {
                piece.tUs -= e.exchange.requestTUs;
            }
            return a;
        }
    }
    return {};
}

QByteArray NotInTranscriptAnswer(const QString& requestId) {
    QString id = requestId.toHtmlEscaped();
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"" +
                            id.toUtf8() +
                            "\" status=\"error\" reason=\"not in transcript\">\r\n</response>\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

}  // namespace kyr::cli
