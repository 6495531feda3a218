#include "console/drawable_text.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace kyr {
namespace {

// The scripts Qt draws only with the face's own shaping tables; no
// fixed-pitch face has them, and without them Qt looks through every font.
bool NeedsShaping(QChar::Script script) {
    return (script >= QChar::Script_Syriac && script <= QChar::Script_Sinhala) ||
           script == QChar::Script_Khmer || script == QChar::Script_Nko;
}

// Where the first character at or above U+0080 is, or the size when none is.
qsizetype FirstNonAscii(const QString& text) {
    const ushort* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            return i;
        }
    }
    return n;
}

qsizetype Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes "\xNN" for each UTF-8 byte of c at w; returns the end.
QChar* WriteEscapes(QChar* w, char32_t c) {
    char bytes[4];
    int n = 0;
    if (c < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *w++ = QLatin1Char('\\');
        *w++ = QLatin1Char('x');
        *w++ = QLatin1Char(kHex[b >> 4]);
        *w++ = QLatin1Char(kHex[b & 15]);
    }
    return w;
}

}  // namespace

DrawableText::DrawableText(const QFont& font)
    : m_face(QRawFont::fromFont(font)), m_known(0x10000, 0) {}

const DrawableText& DrawableText::For(const QFont& font) {
    static QHash<QString, std::shared_ptr<DrawableText>> faces;
    std::shared_ptr<DrawableText>& face = faces[font.key()];
    if (!face) {
        face = std::make_shared<DrawableText>(font);
    }
    return *face;
}

bool DrawableText::Draws(char32_t c) const {
    if (c < 0x80) [[likely]] {
        return true;
    }
    auto decide = [this, c] {
        return !NeedsShaping(QChar::script(c)) && m_face.supportsCharacter(c);
    };
    if (c >= m_known.size()) {
        return decide();
    }
    if (m_known[c] == 0) {
        m_known[c] = decide() ? 1 : 2;
    }
    return m_known[c] == 1;
}

// Calls each(c, length) for every character of text from `from` on.
template <typename Each>
void ForEachCharacter(const QString& text, qsizetype from, Each each) {
    const QChar* in = text.constData();
    const qsizetype n = text.size();
    for (qsizetype at = from; at < n;) {
        if (in[at].unicode() < 0x80) {
            each(char32_t{in[at].unicode()}, in + at, 1);
            ++at;
        } else if (in[at].isHighSurrogate() && at + 1 < n && in[at + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(in[at], in[at + 1]), in + at, 2);
            at += 2;
        } else {
            each(char32_t{in[at].unicode()}, in + at, 1);
            ++at;
        }
    }
}

QString DrawableText::Of(const QString& text) const {
    const qsizetype first = FirstNonAscii(text);
    if (first == text.size()) {
        return text;
    }
    // Measured first: a binary record's text is big, and room for the worst
    // case would be sixteen times its size.
    qsizetype size = first;
    ForEachCharacter(text, first, [this, &size](char32_t c, const QChar*, qsizetype length) {
        size += Draws(c) ? length : 4 * Utf8Length(c);
    });
    QString out(size, Qt::Uninitialized);
    QChar* w = std::copy_n(text.constData(), first, out.data());
    ForEachCharacter(text, first, [this, &w](char32_t c, const QChar* at, qsizetype length) {
        if (length == 1 && Draws(c)) {
            *w++ = *at;
        } else {
            w = Draws(c) ? std::copy_n(at, length, w) : WriteEscapes(w, c);
        }
    });
    return out;
}

}  // namespace kyr
