#include "kyr/key_reader.h"

#include <QByteArray>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "text/xml_bounds.h"

namespace kyr::cli {
namespace {

bool StartsName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool NameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool NameByte(char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A name at `at` (moved past it); empty when there is none.
std::string_view Name(std::string_view tag, std::size_t& at) {
    const std::size_t from = at;
    if (at < tag.size() && NameStart(tag[at])) {
        while (++at < tag.size() && NameByte(tag[at])) {
        }
    }
    return tag.substr(from, at - from);
}

std::size_t SkipSpace(std::string_view tag, std::size_t& at) {
    const std::size_t from = at;
    while (at < tag.size() && IsXmlSpace(tag[at])) {
        ++at;
    }
    return at - from;
}

bool StartsWithXml(std::string_view name) {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
           (name[2] | 0x20) == 'l';
}

}  // namespace

std::optional<MessageKey> PlainTagKey(std::string_view tag) {
    std::size_t at = 1;
    if (tag.empty() || tag[0] != '<') {
        return std::nullopt;
    }
    const std::string_view element = Name(tag, at);
    if (element.empty()) {
        return std::nullopt;
    }
    MessageKey key;
    key.element = QString::fromLatin1(element.data(), static_cast<qsizetype>(element.size()));
    std::vector<std::string_view> names;
    for (;;) {
        const std::size_t blanks = SkipSpace(tag, at);
        const std::string_view rest = tag.substr(at);
        if (rest == ">" || rest == "/>") {
            return key;
        }
        const std::string_view name = Name(tag, at);
        if (blanks == 0 || name.empty() || StartsWithXml(name)) {
            return std::nullopt;
        }
        SkipSpace(tag, at);
        if (at >= tag.size() || tag[at] != '=') {
            return std::nullopt;
        }
        ++at;
        SkipSpace(tag, at);
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) {
            return std::nullopt;
        }
        const char quote = tag[at++];
        const std::size_t from = at;
        while (at < tag.size() && tag[at] != quote) {
            const char c = tag[at++];
            if (c < 0x20 || c > 0x7e || c == '<' || c == '&') {
                return std::nullopt;
            }
        }
        if (at >= tag.size()) {
            return std::nullopt;
        }
        const std::string_view value = tag.substr(from, at++ - from);
        for (const std::string_view seen : names) {
            if (seen == name) {
                return std::nullopt;  // the reader's error
            }
        }
        names.push_back(name);
        const QString text =
            QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
        if (name == "id") {
            key.id = text;
        } else if (name == "command") {
            key.command = text;
        } else if (name == "category") {
            key.category = text;
        }
    }
}

std::size_t FirstStartTagEnd(std::string_view body, std::size_t& tagStart) {
    for (std::size_t lt = body.find('<'); lt != std::string_view::npos;
         lt = body.find('<', lt + 1)) {
        if (lt + 1 < body.size() && StartsName(body[lt + 1])) {
            char quote = 0;
            for (std::size_t i = lt + 1; i < body.size(); ++i) {
                const char c = body[i];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    tagStart = lt;
                    return i + 1;
                }
            }
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

bool PlainProlog(std::string_view prolog) {
    std::size_t end = prolog.size();
    while (end > 0 && IsXmlSpace(prolog[end - 1])) {
        --end;
    }
    if (end == 0) {
        return true;
    }
    prolog = prolog.substr(0, end);
    constexpr std::string_view kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    constexpr std::string_view kBareDeclaration = "<?xml version=\"1.0\"?>";
    return prolog == kUtf8Declaration || prolog == kBareDeclaration;
}

MessageKey KeyReader::Of(std::string_view message) {
    const std::size_t head = message.find("\r\n\r\n");
    if (head == std::string_view::npos) {
        return {};
    }
    const std::string_view body = message.substr(head + 4);
    // As KeyOfBody: the limits on one tag, checked on the whole body.
    XmlLimits limits;
    limits.elements = std::numeric_limits<std::size_t>::max();
    limits.depth = limits.elements;
    if (const auto beyond = XmlBeyondLimits(body, limits)) {
        MessageKey key;
        key.beyondLimits = QString::fromStdString(*beyond);
        return key;
    }
    std::size_t tagStart = 0;
    const std::size_t end = FirstStartTagEnd(body.substr(0, kKeySearch), tagStart);
    if (end != std::string_view::npos && PlainProlog(body.substr(0, tagStart))) {
        if (auto key = PlainTagKey(body.substr(tagStart, end - tagStart))) {
            return std::move(*key);
        }
        xml_.clear();
        xml_.addData(QByteArray(body.data() + tagStart, static_cast<qsizetype>(end - tagStart)));
        while (!xml_.atEnd()) {
            if (xml_.readNext() == QXmlStreamReader::StartElement) {
                const QXmlStreamAttributes a = xml_.attributes();
                return MessageKey{xml_.name().toString(), a.value(QStringLiteral("id")).toString(),
                                  a.value(QStringLiteral("command")).toString(),
                                  a.value(QStringLiteral("category")).toString(), QString()};
            }
        }
    }
    // Anything the tag alone does not settle is read as KeyOfBody reads it.
    return KeyOfBody(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
}

}  // namespace kyr::cli
