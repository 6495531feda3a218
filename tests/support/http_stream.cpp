#include "http_stream.h"

namespace kyr::test {
namespace {

// The Content-Length of a request head; -1 when it has none or not a number.
qint64 ContentLength(const QByteArray& head) {
    qint64 length = -1;
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:")) {
            bool ok = false;
            length = line.mid(15).trimmed().toLongLong(&ok);
            length = ok ? length : -1;
        }
    }
    return length;
}

}  // namespace

QList<QByteArray> SplitRequests(const QByteArray& stream) {
    QList<QByteArray> requests;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype end = stream.indexOf("\r\n\r\n", at);
        if (end < 0) {
            break;
        }
        const qint64 length = ContentLength(stream.mid(at, end - at));
        if (length < 0 || end + 4 + length > stream.size()) {
            break;
        }
        requests.append(stream.mid(at, end + 4 + length - at));
        at = end + 4 + length;
    }
    return requests;
}

QByteArray HttpAnswer::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

std::optional<HttpAnswer> TakeAnswer(QByteArray& stream) {
    const auto headEnd = stream.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return std::nullopt;
    }
    HttpAnswer answer;
    const auto lines = stream.left(headEnd).split('\n');
    answer.statusLine = lines.value(0).trimmed();
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const auto colon = lines[index].indexOf(':');
        answer.headers.append(
            {lines[index].left(colon).trimmed(), lines[index].mid(colon + 1).trimmed()});
    }
    const auto length = answer.header("Content-Length").toLongLong();
    const auto total = headEnd + 4 + length;
    if (stream.size() < total) {
        return std::nullopt;
    }
    answer.body = stream.mid(headEnd + 4, length);
    answer.whole = stream.left(total);
    stream.remove(0, total);
    return answer;
}

QByteArray QuotedValueAfter(const QByteArray& text, const QByteArray& key) {
    const auto at = text.indexOf(key);
    if (at < 0) {
        return {};
    }
    const auto open = text.indexOf('"', at);
    if (open < 0) {
        return {};
    }
    const auto close = text.indexOf('"', open + 1);
    return close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
}

QByteArray AttributeValue(const QByteArray& text, const QByteArray& name) {
    const QByteArray key = name + "=\"";
    const qsizetype at = text.indexOf(key);
    if (at < 0) {
        return {};
    }
    const qsizetype start = at + key.size();
    const qsizetype end = text.indexOf('"', start);
    return text.mid(start, end - start);
}

}  // namespace kyr::test
