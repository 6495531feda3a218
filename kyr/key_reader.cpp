#include "kyr/key_reader.h"

#include <QByteArray>
#include <limits>
#include <optional>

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

}  // namespace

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
