#include "sim/password_mask.h"

#include <QLatin1StringView>

namespace kyr::sim {
namespace {

constexpr QLatin1StringView kKey("password");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

qsizetype skipBlanks(const QString& text, qsizetype at) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    return at;
}

// Where an unquoted value ends: it is not XML, but it is still masked.
qsizetype unquotedEnd(const QString& text, qsizetype at) {
    while (at < text.size() && !isBlank(text[at]) && text[at] != u'>' && text[at] != u'/') {
        ++at;
    }
    return at;
}

}  // namespace

// One pass with plain searches, so the time grows with the text's length
// alone, whatever the value's length; a pattern with look-ahead gave up on
// long values and left them as they were.
QString maskPasswords(const QString& text) {
    QString masked;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(kKey, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(kKey, at, Qt::CaseInsensitive)) {
        at += kKey.size();
        const qsizetype equals = skipBlanks(text, at);
        if (equals >= text.size() || text[equals] != u'=') {
            continue;
        }
        const qsizetype value = skipBlanks(text, equals + 1);
        masked += QStringView(text).sliced(copied, value - copied);
        if (value < text.size() && (text[value] == u'"' || text[value] == u'\'')) {
            const QChar quote = text[value];
            const qsizetype close = text.indexOf(quote, value + 1);
            masked += quote + QStringLiteral("***");
            if (close < 0) {  // cut off: masked to the end
                return masked;
            }
            masked += quote;
            copied = close + 1;
        } else {
            masked += QStringLiteral("***");
            copied = unquotedEnd(text, value);
        }
        at = copied;
    }
    masked += QStringView(text).sliced(copied);
    return masked;
}

}  // namespace kyr::sim
