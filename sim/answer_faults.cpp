#include "sim/answer_faults.h"

#include <algorithm>

namespace kyr::sim {
namespace {

// "<!--" and "-->" take seven bytes; a shorter gap is filled with spaces.
QByteArray padding(qint64 size) {
    constexpr qint64 kCommentFrame = 7;
    if (size < kCommentFrame) {
        return QByteArray(static_cast<qsizetype>(size), ' ');
    }
    return QByteArrayLiteral("<!--") +
           QByteArray(static_cast<qsizetype>(size - kCommentFrame), 'x') + QByteArrayLiteral("-->");
}

}  // namespace

QByteArray badBytes() {
    static const char bytes[] = "\x80\xC0\xAF\x00\xED\xA0\x80\xFF\xFE\x00\r\n";
    return QByteArray(bytes, sizeof(bytes) - 1);
}

QByteArray shapedBody(const AnswerXml& answer, const FaultOptions& faults) {
    QByteArray inserted = faults.badBytes ? badBytes() : QByteArray();
    const qint64 natural =
        answer.start.size() + inserted.size() + answer.content.size() + answer.end.size();
    if (faults.bodyBytes > natural) {
        inserted += padding(faults.bodyBytes - natural);
    }
    return answer.start + inserted + answer.content + answer.end;
}

QByteArray pairedUp(const QByteArray& answer, bool pair) {
    return pair ? answer + answer : answer;
}

QList<QByteArray> splitIntoPieces(const QByteArray& answer, int pieces) {
    const qsizetype count = std::clamp<qsizetype>(pieces, 1, std::max<qsizetype>(answer.size(), 1));
    QList<QByteArray> result;
    qsizetype from = 0;
    for (qsizetype index = 0; index < count; ++index) {
        // Spread the remainder over the first pieces so no piece is empty.
        const qsizetype size = answer.size() / count + (index < answer.size() % count ? 1 : 0);
        result.append(answer.mid(from, size));
        from += size;
    }
    return result;
}

}  // namespace kyr::sim
