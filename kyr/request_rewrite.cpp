#include "kyr/request_rewrite.h"

#include <QDateTime>
#include <QList>

#include "requests/time_stamp.h"
#include "text/xml_escape.h"

namespace kyr::cli {
namespace {

QByteArray Bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

// The [start, end) of the value of the first `name="` at or after from; -1 when absent.
std::pair<qsizetype, qsizetype> ValueOf(const QByteArray& body, const QByteArray& name,
                                        qsizetype from = 0) {
    const qsizetype at = body.indexOf(name + "=\"", from);
    if (at < 0) {
        return {-1, -1};
    }
    const qsizetype start = at + name.size() + 2;
    const qsizetype end = body.indexOf('"', start);
    return end < 0 ? std::pair<qsizetype, qsizetype>{-1, -1} : std::pair{start, end};
}

bool IsMask(const QByteArray& value) {
    return !value.isEmpty() && value.count('*') == value.size();
}

void UnmaskPassword(QByteArray& body, const std::string& password) {
    for (qsizetype from = 0;;) {
        const auto [start, end] = ValueOf(body, "password", from);
        if (start < 0) {
            return;
        }
        const QByteArray escaped = Bytes(EscapeXmlAttribute(password));
        if (IsMask(body.mid(start, end - start))) {
            body.replace(start, end - start, escaped);
            from = start + escaped.size();
        } else {
            from = end;
        }
    }
}

// The time attribute of the request's start tag only.
void RestampRequest(QByteArray& body, const std::string& stamp) {
    const qsizetype tagStart = body.indexOf("<request");
    const qsizetype tagEnd = body.indexOf('>', tagStart);
    const auto [start, end] = ValueOf(body, " time", tagStart);
    if (tagStart >= 0 && start >= 0 && end < tagEnd) {
        body.replace(start, end - start, Bytes(EscapeXmlAttribute(stamp)));
    }
}

void ReplaceAll(QByteArray& body, const std::string& before, const std::string& oldValue,
                const std::string& newValue) {
    if (oldValue.empty()) {
        return;
    }
    body.replace(Bytes(before + EscapeXmlAttribute(oldValue) + "\""),
                 Bytes(before + EscapeXmlAttribute(newValue) + "\""));
}

// The head with Content-Length for the new body and, when given, the Host
// the request now goes to (a device may check it against its own address).
QByteArray WithHeadFields(const QByteArray& head, qsizetype length, const std::string& host) {
    QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        const QByteArray end = line.endsWith('\r') ? "\r" : "";
        if (line.toLower().startsWith("content-length:")) {
            line = "Content-Length: " + QByteArray::number(length) + end;
        } else if (!host.empty() && line.toLower().startsWith("host:")) {
            line = "Host: " + Bytes(host) + end;
        }
    }
    return lines.join('\n');
}

}  // namespace

bool HasMaskedPassword(const QByteArray& request) {
    const auto [start, end] = ValueOf(request, "password");
    return start >= 0 && IsMask(request.mid(start, end - start));
}

QByteArray RewriteRequest(const QByteArray& recorded, const RewriteValues& v) {
    const qsizetype headEnd = recorded.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return recorded;
    }
    const QByteArray head = recorded.left(headEnd);
    QByteArray body = recorded.mid(headEnd + 4);
    UnmaskPassword(body, v.password);
    RestampRequest(body, v.timeStamp);
    ReplaceAll(body, " sid=\"", v.recorded.sessionId, v.current.sessionId);
    ReplaceAll(body, "<manager id=\"", v.recorded.managerId, v.current.managerId);
    ReplaceAll(body, "<farmer id=\"", v.recorded.farmerId, v.current.farmerId);
    return WithHeadFields(head, body.size(), v.host) + "\r\n\r\n" + body;
}

std::string TimeStampNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Qt counts Monday as 1 and Sunday as 7; the time stamp counts Sunday as 1.
    return BuildTimeStamp(LocalTime{d.year(), d.month(), d.day(), d.dayOfWeek() % 7 + 1, t.hour(),
                                    t.minute(), t.second()});
}

}  // namespace kyr::cli
