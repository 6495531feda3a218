#include "kyr/show_printer.h"

#include <QByteArray>
#include <cerrno>
#include <charconv>

#include "kyr/message_key.h"
#include "kyr/visible_text.h"
#include "text/visible_bytes.h"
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

// The id a record's bytes carry, when they hold a start tag to read it from.
std::string KeyNote(std::string_view data) {
    const QByteArray bytes =
        QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    const MessageKey key = bytes.contains("\r\n\r\n") ? KeyOfMessage(bytes) : KeyOfBody(bytes);
    if (key.element.isEmpty()) {
        return {};
    }
    return "  " + VisibleBytes((key.element + QLatin1Char(' ') + key.Text()).toStdString());
}

}  // namespace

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
        buffer_ += VisibleBytes(data.substr(start, end - start));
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
