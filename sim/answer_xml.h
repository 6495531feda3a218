#pragma once

#include <QByteArray>
#include <QString>

namespace kyr::sim {

// An answer body in three parts, so that a fault can put bytes straight after
// the response start tag while the id stays the first attribute of <response>.
struct AnswerXml {
    QByteArray start;    // the XML declaration line and the response start tag line
    QByteArray content;  // child element lines, if any
    QByteArray end;      // the response end tag line
    QString refusal;  // an error answer's reason, for the operator's line; empty when told already

    QByteArray joined() const { return start + content + end; }
};

// A client's text echoed in an attribute: escaped, and with no session key
// in it that the console could take for the login answer's.
QString echoedAttribute(const QString& value);

AnswerXml okAnswer(const QString& requestId);
AnswerXml errorAnswer(const QString& requestId, const QString& reason);
AnswerXml loginAnswer(const QString& requestId, const QString& sid, const QString& managerId);

}  // namespace kyr::sim
