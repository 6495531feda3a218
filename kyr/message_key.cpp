#include "kyr/message_key.h"

#include <QXmlStreamReader>

namespace kyr::cli {

QString MessageKey::Text() const {
    if (id.isEmpty() && command.isEmpty()) {
        return QStringLiteral("-");
    }
    QString text = id.isEmpty() ? QStringLiteral("-") : id;
    if (!command.isEmpty() || !category.isEmpty()) {
        text += QLatin1Char(' ') + command + QLatin1Char('/') + category;
    }
    return text;
}

MessageKey KeyOfBody(const QByteArray& body) {
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            return MessageKey{xml.name().toString(), a.value(QStringLiteral("id")).toString(),
                              a.value(QStringLiteral("command")).toString(),
                              a.value(QStringLiteral("category")).toString()};
        }
    }
    return {};
}

MessageKey KeyOfMessage(const QByteArray& message) {
    const qsizetype at = message.indexOf("\r\n\r\n");
    return at < 0 ? MessageKey{} : KeyOfBody(message.mid(at + 4));
}

}  // namespace kyr::cli
