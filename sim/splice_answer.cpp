#include "sim/splice_answer.h"

namespace kyr::sim {
namespace {

QString attribute(const QString& name, const QString& value) {
    return QStringLiteral(" %1=\"%2\"").arg(name, echoedAttribute(value));
}

QString inputAttributes(const ProgramRef& input) {
    return attribute(QStringLiteral("gige-input-line"), input.line) +
           attribute(QStringLiteral("gige-input-mux"), input.mux) +
           attribute(QStringLiteral("input-program"), input.program);
}

}  // namespace

AnswerXml spliceAnswer(const QString& requestId, const ProgramRef& output, const Splice& splice) {
    AnswerXml answer = okAnswer(requestId);
    QString content = QStringLiteral("  <splice") +
                      attribute(QStringLiteral("gige-output-line"), output.line) +
                      attribute(QStringLiteral("gige-output-mux"), output.mux) +
                      attribute(QStringLiteral("output-program"), output.program) +
                      QStringLiteral(">\r\n    <primary") + inputAttributes(splice.input) +
                      QStringLiteral(" />\r\n");
    if (splice.redundant) {
        content += QStringLiteral("    <redundancy") + inputAttributes(*splice.redundant) +
                   QStringLiteral(" />\r\n");
    }
    content += QStringLiteral("  </splice>\r\n");
    answer.content = content.toUtf8();
    return answer;
}

}  // namespace kyr::sim
