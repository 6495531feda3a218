#include "console/drawable_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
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

DrawableText::DrawableText(const QFont& font) : m_known(0x10000, 0) {
    QStringList names;
    for (const QString& family : font.families()) {
        names << family << QFont::substitutes(family);
    }
    // The face the font resolves to, and every named one that is installed
    // (a missing family resolves to some other face, not one Qt would try).
    QStringList seen;
    m_faces.push_back(QRawFont::fromFont(font));
    seen << m_faces.front().familyName();
    for (const QString& name : names) {
        QFont face(font);
        face.setFamilies({name});
        QRawFont raw = QRawFont::fromFont(face);
        if (raw.isValid() && raw.familyName().compare(name, Qt::CaseInsensitive) == 0 &&
            !seen.contains(raw.familyName())) {
            seen << raw.familyName();
            m_faces.push_back(raw);
        }
    }
}

namespace {

// The faces are let go while the application object is being destroyed (its
// post routines run before the font database goes), not after it with the
// program's statics, when their font engines are gone.
QHash<QString, std::shared_ptr<DrawableText>>& Faces() {
    static auto* faces = [] {
        auto* made = new QHash<QString, std::shared_ptr<DrawableText>>;
        qAddPostRoutine([] { Faces().clear(); });
        return made;
    }();
    return *faces;
}

}  // namespace

const DrawableText& DrawableText::For(const QFont& font) {
    std::shared_ptr<DrawableText>& face = Faces()[font.key()];
    if (!face) {
        face = std::make_shared<DrawableText>(font);
    }
    return *face;
}

bool DrawableText::Learn(char32_t c) const {
    const bool drawn =
        c < 0x80 || (!NeedsShaping(QChar::script(c)) &&
                     std::any_of(m_faces.begin(), m_faces.end(),
                                 [c](const QRawFont& face) { return face.supportsCharacter(c); }));
    if (c < m_known.size()) {
        m_known[c] = drawn ? 1 : 2;
    }
    return drawn;
}

QString DrawableText::Of(const QString& text) const {
    const qsizetype first = FirstNonAscii(text);
    const qsizetype n = text.size();
    if (first == n) {
        return text;
    }
    // One pass, into room that grows as escapes need it: room for the worst
    // case (16 characters for one) would be sixteen times a big text's size.
    QString out(n + n / 2 + 16, Qt::Uninitialized);
    std::copy_n(text.constData(), first, out.data());
    const QChar* in = text.constData();
    qsizetype w = first;
    for (qsizetype at = first; at < n;) {
        if (out.size() - w < 16) {
            out.resize(out.size() * 2);
        }
        QChar* to = out.data();
        const char16_t u = in[at].unicode();
        if (!QChar::isSurrogate(u)) {
            if (Draws(u)) {
                to[w++] = in[at];
            } else {
                w = WriteEscapes(to + w, u) - to;
            }
            ++at;
            continue;
        }
        const bool pair = QChar::isHighSurrogate(u) && at + 1 < n && in[at + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(in[at], in[at + 1]) : char32_t{u};
        if (pair && Draws(c)) {
            to[w++] = in[at];
            to[w++] = in[at + 1];
        } else {
            w = WriteEscapes(to + w, c) - to;
        }
        at += pair ? 2 : 1;
    }
    out.truncate(w);
    return out;
}

}  // namespace kyr
