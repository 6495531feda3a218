#include "sim/answer_xml.h"

#include "sim/session_keys.h"

namespace kyr::sim {
namespace {

// A reader turns a raw TAB, CR or LF inside an attribute into a space, so
// they go out as character references and an echoed value reads back as it
// came in.
QString escapedAttribute(const QString& value) {
    QString escaped = value.toHtmlEscaped();
    escaped.replace(u'\t', QStringLiteral("&#x9;"));
    escaped.replace(u'\n', QStringLiteral("&#xA;"));
    escaped.replace(u'\r', QStringLiteral("&#xD;"));
    return escaped;
}

// `extra` is the rest of the start tag after the id, each attribute led by a space.
AnswerXml answerShell(const QString& requestId, const QString& extra) {
    AnswerXml answer;
    answer.start = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
                   QStringLiteral("<response id=\"%1\"%2>\r\n")
                       .arg(echoedAttribute(requestId), extra)
                       .toUtf8();
    answer.end = QByteArrayLiteral("</response>\r\n");
    return answer;
}

}  // namespace

QString echoedAttribute(const QString& value) {
    return escapedAttribute(withoutSessionKeys(value));
}

AnswerXml okAnswer(const QString& requestId) {
    return answerShell(requestId, QStringLiteral(" status=\"ok\""));
}

AnswerXml errorAnswer(const QString& requestId, const QString& reason) {
    AnswerXml answer = answerShell(
        requestId, QStringLiteral(" status=\"error\" reason=\"%1\"").arg(echoedAttribute(reason)));
    answer.refusal = reason;
    return answer;
}

AnswerXml loginAnswer(const QString& requestId, const QString& sid, const QString& managerId) {
    AnswerXml answer = okAnswer(requestId);
    answer.content = QStringLiteral("  <session sid=\"%1\" manager-id=\"%2\" />\r\n")
                         .arg(escapedAttribute(sid), escapedAttribute(managerId))
                         .toUtf8();
    return answer;
}

}  // namespace kyr::sim
