#include "kyr/recorded_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "kyr/key_reader.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_stream.h"

namespace kyr::cli {
namespace {

// An answer's record stands in the framer for where its line is: the
// bytes are read back when the answer is asked for.
std::string PlaceText(std::uint64_t offset, std::uint64_t length) {
    std::string text(2 * sizeof(std::uint64_t), '\0');
    std::memcpy(text.data(), &offset, sizeof offset);
    std::memcpy(text.data() + sizeof offset, &length, sizeof length);
    return text;
}

std::pair<std::uint64_t, std::uint64_t> PlaceOf(const std::string& text) {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::memcpy(&offset, text.data(), sizeof offset);
    std::memcpy(&length, text.data() + sizeof offset, sizeof length);
    return {offset, length};
}

// Per connection of a segment: its exchanges' request times and entries
// (-1: not one a client could ask for), in order; and the device's closes.
// Which exchange a close follows is settled at the segment's end: the last
// one on its connection whose request came before it.
struct Closes {
    std::unordered_map<std::uint64_t, std::deque<std::pair<std::int64_t, std::int64_t>>> byConn;
    std::vector<std::pair<std::uint64_t, std::int64_t>> events;
};

}  // namespace

RecordedDevice::~RecordedDevice() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RecordedDevice::Load(const std::string& path, const TranscriptLimits& limits,
                          TranscriptError& error, bool& cutShort) {
    TranscriptStream stream(limits);
    if (!stream.Open(path)) {
        error = stream.Error();
        return false;
    }
    // Answers are read back from a file; from a pipe they must be held.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    KeyReader keys;
    ExchangeFramer framer;  // each segment's conn numbers are its own
    Closes closes;
    const auto take = [&](std::vector<Exchange>&& ready) {
        for (Exchange& e : ready) {
            const std::uint64_t conn = e.conn;
            const std::int64_t tUs = e.requestTUs;
            const auto index = static_cast<std::int64_t>(exchanges_.size());
            const bool added = Add(std::move(e), keys);
            closes.byConn[conn].emplace_back(tUs, added ? index : -1);
        }
    };
    const auto endSegment = [&] {
        take(framer.Finish());
        for (const auto& [conn, tUs] : closes.events) {
            const auto found = closes.byConn.find(conn);
            if (found == closes.byConn.end()) {
                continue;
            }
            for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
                if (it->first <= tUs) {
                    if (it->second >= 0) {
                        exchanges_[static_cast<std::size_t>(it->second)].closeAfter = true;
                    }
                    break;
                }
            }
        }
        closes = {};
    };
    for (;;) {
        const TranscriptStream::Item item = stream.Next();
        if (item == TranscriptStream::Item::Error) {
            error = stream.Error();
            return false;
        }
        if (item == TranscriptStream::Item::End) {
            break;
        }
        if (item == TranscriptStream::Item::Header) {
            endSegment();
            segmentStarts_.push_back(exchanges_.size());
            continue;
        }
        Record& r = stream.Current();
        if (r.dir == Direction::Rx && fd_ >= 0) {
            r.data = PlaceText(stream.LineOffset(), stream.LineLength());
        } else if (r.dir == Direction::Event && r.event == kEventClosedByPeer) {
            closes.events.emplace_back(r.conn, r.tUs);
        }
        framer.Add(std::move(r));
        take(framer.TakeReady());
    }
    endSegment();
    segments_ = segmentStarts_.size();
    cutShort = stream.CutShort();
    return true;
}

// Indexes an exchange a client could ask for; false for one it could not.
bool RecordedDevice::Add(Exchange&& e, KeyReader& keys) {
    if (e.request.empty() || !e.requestWhole) {
        return false;  // nothing a client could send to match
    }
    const MessageKey key = keys.Of(e.request);
    const QString name = GroupName(key);
    auto found = groupOf_.find(name);
    if (found == groupOf_.end()) {
        found = groupOf_.insert(name, static_cast<std::uint32_t>(groups_.size()));
        groups_.push_back(Group{key, {}});
    }
    Entry entry;
    entry.group = found.value();
    entry.requestTUs = e.requestTUs;
    entry.placeCount = static_cast<std::uint32_t>(e.answer.size());
    if (fd_ >= 0) {
        entry.firstPlace = places_.size();
        for (const Arrival& a : e.answer) {
            const auto [offset, length] = PlaceOf(a.bytes);
            places_.push_back(Place{offset, length});
        }
    } else {
        entry.firstPlace = held_.size();
        held_.push_back(std::move(e.answer));
    }
    groups_[entry.group].entries.push_back(static_cast<std::uint32_t>(exchanges_.size()));
    exchanges_.push_back(entry);
    return true;
}

bool RecordedDevice::ReadBack(const Place& place, Arrival& arrival) const {
    std::string line(place.length, '\0');
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::pread(fd_, line.data() + done, line.size() - done,
                                  static_cast<off_t>(place.offset + done));
        if (n <= 0 && !(n < 0 && errno == EINTR)) {
            return false;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::string error;
    std::optional<Record> r = ParseRecordLine(line, error);
    if (!r || r->dir != Direction::Rx) {
        return false;
    }
    arrival.bytes = std::move(r->data);
    arrival.tUs = r->tUs;
    return true;
}

// The 1-based segment an entry was recorded in.
std::size_t RecordedDevice::SegmentOf(std::size_t entry) const {
    const auto after = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), entry);
    return static_cast<std::size_t>(after - segmentStarts_.begin());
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
    const std::vector<std::uint32_t>& group = groups_[found.value()].entries;
    if (used >= group.size()) {
        return {};
    }
    const std::size_t index = group[used];
    Entry& e = exchanges_[index];
    Answer a{true, index + 1, {}, e.closeAfter};
    if (fd_ < 0) {
        a.pieces = held_[e.firstPlace];
    } else {
        a.pieces.resize(e.placeCount);
        for (std::uint32_t i = 0; i < e.placeCount; ++i) {
            if (!ReadBack(places_[e.firstPlace + i], a.pieces[i])) {
                return {};
            }
        }
    }
    for (Arrival& piece : a.pieces) {
        piece.tUs -= e.requestTUs;
    }
    ++used;
    ++e.plays;
    return a;
}

std::vector<QString> RecordedDevice::NeverAskedFor() const {
    std::vector<QString> names;
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
        if (exchanges_[i].plays == 0) {
            const std::size_t segment = segments_ > 1 ? SegmentOf(i) : 0;
            names.push_back(
                QStringLiteral("exchange %1 %2%3")
                    .arg(i + 1)
                    .arg(groups_[exchanges_[i].group].key.Text(),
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
