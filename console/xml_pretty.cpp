#include "console/xml_pretty.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kyr {
namespace {

// The reader counts characters; the operator looks for bytes in Raw and Hex.
qsizetype ByteOffsetOf(QByteArrayView body, qint64 characters) {
    const QString decoded = QString::fromUtf8(body);
    return QStringView(decoded)
        .first(std::min<qsizetype>(characters, decoded.size()))
        .toUtf8()
        .size();
}

void CopyToken(const QXmlStreamReader& reader, QXmlStreamWriter& writer) {
    switch (reader.tokenType()) {
        case QXmlStreamReader::Characters:
            // Whitespace between elements is re-made by the indentation.
            if (!reader.isWhitespace()) {
                writer.writeCharacters(reader.text().toString());
            }
            break;
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        default:
            writer.writeCurrentToken(reader);
    }
}

}  // namespace

PrettyXml PrettyPrintXml(const QByteArray& bytes, qsizetype bodyOffset) {
    const QByteArrayView body = QByteArrayView(bytes).sliced(std::min(bodyOffset, bytes.size()));
    PrettyXml result;
    if (body.trimmed().isEmpty()) {
        result.text = QStringLiteral("No XML: the record holds no body.");
        return result;
    }
    QXmlStreamReader reader(body.toByteArray());
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) {
            break;
        }
        CopyToken(reader, writer);
    }
    if (reader.hasError()) {
        result.errorByte = bodyOffset + ByteOffsetOf(body, reader.characterOffset());
        result.text = QStringLiteral(
                          "Not well-formed XML: %1 (at byte %2 of the record, line %3, "
                          "column %4 of the body).")
                          .arg(reader.errorString())
                          .arg(result.errorByte)
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber());
        return result;
    }
    result.ok = true;
    result.text = out.trimmed();
    return result;
}

}  // namespace kyr
