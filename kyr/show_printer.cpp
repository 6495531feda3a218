#include "kyr/show_printer.h"

#include <QByteArray>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "kyr/key_reader.h"
#include "kyr/message_key.h"
#include "kyr/visible_text.h"
#include "text/visible_bytes.h"
#include "text/xml_bounds.h"
#include "transcript/http_stream_framer.h"

namespace kyr::cli {
namespace {

// Written out whenever this much is buffered.
constexpr std::size_t kFlushAt = 1 << 20;

void AppendNumber(std::string& out, std::uint64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// "+1.500 ms": microseconds as milliseconds with three decimals.
void AppendMs(std::string& out, std::int64_t us) {
    if (us < 0) {
        out += '-';
        us = -us;
    } else {
        out += '+';
    }
    const auto u = static_cast<std::uint64_t>(us);
    AppendNumber(out, u / 1000);
    out += '.';
    const std::uint64_t frac = u % 1000;
    out += static_cast<char>('0' + frac / 100);
    out += static_cast<char>('0' + frac / 10 % 10);
    out += static_cast<char>('0' + frac % 10);
    out += " ms";
}

// Printable ASCII but the backslash: the bytes the one rule keeps as they
// are (VisibleBytes).
constexpr std::array<bool, 256> MakeKeptTable() {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) {
        t[static_cast<std::size_t>(c)] = c != '\\';
    }
    return t;
}
constexpr std::array<bool, 256> kKept = MakeKeptTable();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

constexpr std::uint64_t ZeroByte(std::uint64_t w) {
    return (w - kOnes) & ~w & kHighs;
}

// The length of the run of kept bytes at the start of s, eight at a time
// while a word certainly holds only kept bytes (no byte of 0x80 and above,
// under 0x20, DEL or a backslash); the caller goes on byte by byte.
std::size_t KeptRun(const char* s, std::size_t n) {
    std::size_t at = 0;
    for (; n - at >= 8; at += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, s + at, 8);
        const std::uint64_t special = (w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs) |
                                      ZeroByte(w ^ (kOnes * 0x7F)) | ZeroByte(w ^ (kOnes * '\\'));
        if (special != 0) {
            break;
        }
    }
    return at;
}

// VisibleBytes(bytes) appended to out. Runs of bytes the rule keeps are
// copied as they are; the rest goes through the rule itself. Cutting at an
// ASCII byte never cuts a UTF-8 sequence, so the result is the same.
void AppendVisible(std::string& out, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = at + KeptRun(bytes.data() + at, bytes.size() - at);
        while (end < bytes.size() && kKept[static_cast<unsigned char>(bytes[end])]) {
            ++end;
        }
        out.append(bytes.substr(at, end - at));
        at = end;
        while (end < bytes.size() && !kKept[static_cast<unsigned char>(bytes[end])]) {
            ++end;
        }
        if (end > at) {
            out += VisibleBytes(bytes.substr(at, end - at));
            at = end;
        }
    }
}

}  // namespace

// The id a record's bytes carry, when they hold a start tag to read it from
// (as KeyOfMessage and KeyOfBody read it, with one reader kept for all).
std::string ShowPrinter::KeyNote(std::string_view data) {
    const std::size_t head = data.find("\r\n\r\n");
    std::string_view body =
        (head == std::string_view::npos ? data : data.substr(head + 4)).substr(0, kKeySearch);
    std::size_t tagStart = 0;
    const std::size_t end = FirstStartTagEnd(body, tagStart);
    if (end == std::string_view::npos) {
        return {};
    }
    // The usual prolog is skipped: the tag alone reads the same.
    const std::size_t from = PlainProlog(body.substr(0, tagStart)) ? tagStart : 0;
    body = body.substr(from, end - from);
    // The reader's check for repeated attributes grows with the square of
    // their count: a hostile tag is named, not read.
    XmlLimits limits;
    limits.elements = std::numeric_limits<std::size_t>::max();
    limits.depth = limits.elements;
    if (const auto beyond = XmlBeyondLimits(body, limits)) {
        return "  (key not read: " + *beyond + ")";
    }
    const auto note = [](const MessageKey& key) {
        return "  " + VisibleBytes((key.element + QLatin1Char(' ') + key.Text()).toStdString());
    };
    if (from == tagStart) {
        if (const auto key = PlainTagKey(body)) {
            return note(*key);
        }
    }
    xml_.clear();
    xml_.addData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    while (!xml_.atEnd()) {
        if (xml_.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml_.attributes();
            const MessageKey key{xml_.name().toString(), a.value(QStringLiteral("id")).toString(),
                                 a.value(QStringLiteral("command")).toString(),
                                 a.value(QStringLiteral("category")).toString(), QString()};
            return note(key);
        }
    }
    return {};
}

ShowPrinter::ShowPrinter(ShowOptions options, std::FILE* out) : options_(options), out_(out) {
    buffer_.reserve(kFlushAt + 4096);
}

void ShowPrinter::Segment(std::size_t number, std::size_t line, const TranscriptHeader& header) {
    std::string text = "segment ";
    AppendNumber(text, number);
    text += ", line ";
    AppendNumber(text, line);
    text += ": device " + VisibleBytes(header.device) + ", tool " + VisibleBytes(header.tool) +
            ", created " + VisibleBytes(header.created);
    Line(text);
    // Each segment's times count from its own start.
    previousUs_ = 0;
}

void ShowPrinter::Show(const Record& r) {
    if (options_.only && *options_.only != r.dir) {
        previousUs_ = r.tUs;
        return;
    }
    buffer_ += '#';
    AppendNumber(buffer_, r.seq);
    buffer_ += "  ";
    buffer_ += VisibleBytes(r.time);
    buffer_ += "  ";
    AppendMs(buffer_, r.tUs - previousUs_);
    buffer_ += "  conn ";
    AppendNumber(buffer_, r.conn);
    buffer_ += "  ";
    buffer_ += DirectionText(r.dir);
    previousUs_ = r.tUs;
    if (r.dir == Direction::Event) {
        buffer_ += "  ";
        buffer_ += VisibleBytes(r.event);
        buffer_ += '\n';
    } else {
        ShowBytes(r);
    }
    Reserve();
}

void ShowPrinter::ShowBytes(const Record& r) {
    buffer_ += "  ";
    AppendNumber(buffer_, r.data.size());
    buffer_ += " B";
    buffer_ += KeyNote(r.data);
    buffer_ += '\n';
    // One output line per line of the bytes, each ending after its "\n"
    // (shown as the two characters \n). A LF byte is never inside a UTF-8
    // sequence, so cutting there keeps every character whole.
    const std::string_view data = r.data;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t nl = data.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? data.size() : nl + 1;
        buffer_ += "  | ";
        AppendVisible(buffer_, data.substr(start, end - start));
        buffer_ += '\n';
        start = end;
        Reserve();
    }
    const QByteArray bytes =
        QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    if (options_.hex) {
        for (const QString& row : HexRows(bytes)) {
            Line("  " + row.toStdString());
        }
    }
    if (options_.xml) {
        const std::string_view body = HttpBodyOf(data);
        const QString pretty =
            PrettyXml(body.empty() ? bytes
                                   : QByteArray::fromRawData(body.data(),
                                                             static_cast<qsizetype>(body.size())));
        if (!pretty.isEmpty()) {
            Line("  xml:");
            for (const QString& line : pretty.split(QLatin1Char('\n'))) {
                Line("    " + VisibleBytes(line.toStdString()));
            }
        }
    }
}

void ShowPrinter::Line(std::string_view text) {
    buffer_ += text;
    buffer_ += '\n';
    Reserve();
}

void ShowPrinter::Reserve() {
    if (buffer_.size() >= kFlushAt) {
        Flush();
    }
}

bool ShowPrinter::Flush() {
    if (!failed_ && !buffer_.empty()) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
            failed_ = true;
        }
    }
    buffer_.clear();
    if (!failed_ && std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace kyr::cli
