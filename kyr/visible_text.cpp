#include "kyr/visible_text.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kyr::cli {
namespace {

// Length of the well-formed UTF-8 sequence at i (2..4), or 0.
qsizetype Utf8SequenceAt(const QByteArray& b, qsizetype i) {
    const auto c = static_cast<unsigned char>(b[i]);
    qsizetype n = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
    } else {
        return 0;
    }
    if (i + n > b.size()) {
        return 0;
    }
    for (qsizetype k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Let the decoder judge overlong forms and surrogates.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString s = decoder(b.mid(i, n));
    return decoder.hasError() || s.contains(QChar::ReplacementCharacter) ? 0 : n;
}

QString Hex2(unsigned char c) {
    return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0'));
}

}  // namespace

QStringList VisibleLines(const QByteArray& bytes) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            lines << line + QStringLiteral("\\n");
            line.clear();
        } else if (c == '\r') {
            line += QStringLiteral("\\r");
        } else if (c == '\t') {
            line += QStringLiteral("\\t");
        } else if (c == '\\') {
            line += QStringLiteral("\\\\");
        } else if (c < 0x20 || c == 0x7F) {
            line += QStringLiteral("\\x") + Hex2(c);
        } else if (c < 0x80) {
            line += QLatin1Char(static_cast<char>(c));
        } else if (const qsizetype n = Utf8SequenceAt(bytes, i); n > 0) {
            line += QString::fromUtf8(bytes.mid(i, n));
            i += n - 1;
        } else {
            line += QStringLiteral("\\x") + Hex2(c);
        }
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines;
}

QStringList HexRows(const QByteArray& bytes) {
    QStringList rows;
    for (qsizetype at = 0; at < bytes.size(); at += 16) {
        QString hex;
        QString ascii;
        for (qsizetype k = 0; k < 16; ++k) {
            if (at + k < bytes.size()) {
                const auto c = static_cast<unsigned char>(bytes[at + k]);
                hex += Hex2(c) + QLatin1Char(' ');
                ascii +=
                    (c >= 0x20 && c < 0x7F) ? QLatin1Char(static_cast<char>(c)) : QLatin1Char('.');
            } else {
                hex += QStringLiteral("   ");
            }
        }
        rows << QStringLiteral("%1  %2 %3").arg(at, 4, 16, QLatin1Char('0')).arg(hex, ascii);
    }
    return rows;
}

QString PrettyXml(const QByteArray& body) {
    QXmlStreamReader reader(body);
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    bool sawElement = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) {
            return {};
        }
        // The declaration is shown only when the body has one.
        if (reader.isWhitespace() || reader.isEndDocument() ||
            (reader.isStartDocument() && reader.documentVersion().isEmpty())) {
            continue;
        }
        sawElement = sawElement || reader.isStartElement();
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError() || !sawElement) {
        return {};
    }
    return out.trimmed();
}

}  // namespace kyr::cli
