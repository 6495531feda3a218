#include "kyr/visible_text.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "text/visible_bytes.h"

namespace kyr::cli {
namespace {

QString Hex2(unsigned char c) {
    return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0'));
}

}  // namespace

QStringList VisibleLines(const QByteArray& bytes) {
    // Cut after each LF (never inside a UTF-8 sequence), then the core's rule.
    QStringList lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        lines << QString::fromStdString(VisibleBytes(
            std::string_view(bytes.constData() + from, static_cast<std::size_t>(end - from))));
        from = end;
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
