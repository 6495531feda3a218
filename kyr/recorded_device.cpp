#include "kyr/recorded_device.h"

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

// Every segment's records; connection numbers and times are each segment's own.
std::vector<const std::vector<Record>*> SegmentsOf(const Transcript& transcript) {
    std::vector<const std::vector<Record>*> all;
    for (const TranscriptSegment& segment : transcript.segments) {
        all.push_back(&segment.records);
    }
    if (all.empty()) {
        all.push_back(&transcript.records);  // built by hand, without segments
    }
    return all;
}

}  // namespace

RecordedDevice::RecordedDevice(const Transcript& transcript) {
    const auto segments = SegmentsOf(transcript);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        AddSegment(*segments[i], segments.size() > 1 ? i + 1 : 0);
    }
}

void RecordedDevice::AddSegment(const std::vector<Record>& records, std::size_t segment) {
    std::vector<Exchange> all = ExchangesOf(records);
    const std::vector<bool> closed = ClosedAfter(records, all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].request.empty() || !all[i].requestWhole) {
            continue;  // nothing a client could send to match
        }
        const MessageKey key = KeyOfMessage(QByteArray::fromStdString(all[i].request));
        const QString group = GroupName(key);
        auto found = groupOf_.find(group);
        if (found == groupOf_.end()) {
            found = groupOf_.insert(group, groups_.size());
            groups_.emplace_back();
        }
        groups_[found.value()].push_back(exchanges_.size());
        exchanges_.push_back(Entry{key, std::move(all[i]), closed[i], segment, 0});
    }
}

QString RecordedDevice::GroupName(const MessageKey& key) {
    // Unit separators: no attribute value read from XML holds one.
    return key.element + QChar(0x1f) + key.id + QChar(0x1f) + key.command + QChar(0x1f) +
           key.category;
}

RecordedDevice::Cursor RecordedDevice::NewCursor() const {
    Cursor c;
    c.used_.assign(groups_.size(), 0);
    return c;
}

RecordedDevice::Answer RecordedDevice::AnswerFor(const MessageKey& key, Cursor& cursor) {
    const auto found = groupOf_.constFind(GroupName(key));
    if (found == groupOf_.constEnd()) {
        return {};
    }
    std::size_t& used = cursor.used_[found.value()];
    const std::vector<std::size_t>& group = groups_[found.value()];
    if (used >= group.size()) {
        return {};
    }
    const std::size_t index = group[used++];
    Entry& e = exchanges_[index];
    ++e.plays;
    Answer a{true, index + 1, e.exchange.answer, e.closeAfter};
    for (Arrival& piece : a.pieces) {
        piece.tUs -= e.exchange.requestTUs;
    }
    return a;
}

std::vector<QString> RecordedDevice::NeverAskedFor() const {
    std::vector<QString> names;
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
        if (exchanges_[i].plays == 0) {
            const std::size_t segment = exchanges_[i].segment;
            names.push_back(
                QStringLiteral("exchange %1 %2%3")
                    .arg(i + 1)
                    .arg(exchanges_[i].key.Text(),
                         segment > 0 ? QStringLiteral(" (segment %1)").arg(segment) : QString()));
        }
    }
    return names;
}

QByteArray NotInTranscriptAnswer(const QString& requestId, const QString& reason) {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"" +
                            requestId.toHtmlEscaped().toUtf8() + "\" status=\"error\" reason=\"" +
                            reason.toHtmlEscaped().toUtf8() + "\">\r\n</response>\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

}  // namespace kyr::cli
