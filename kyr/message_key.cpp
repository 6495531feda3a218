#include "kyr/message_key.h"

#include <QXmlStreamReader>
#include <limits>

#include "text/visible_bytes.h"
#include "text/xml_bounds.h"

namespace kyr::cli {

namespace {

// Values read from the wire may hold any character a reference can write.
QString Shown(const QString& value) {
    return QString::fromStdString(VisibleBytes(value.toStdString()));
}

}  // namespace

QString MessageKey::Text() const {
    if (id.isEmpty() && command.isEmpty()) {
        return QStringLiteral("-");
    }
    QString text = id.isEmpty() ? QStringLiteral("-") : Shown(id);
    if (!command.isEmpty() || !category.isEmpty()) {
        text += QLatin1Char(' ') + Shown(command) + QLatin1Char('/') + Shown(category);
    }
    return text;
}

MessageKey KeyOfBody(const QByteArray& body) {
    // Only the first start tag counts here, so only the limits on one tag:
    // a body of many elements still has its key.
    XmlLimits limits;
    limits.elements = std::numeric_limits<std::size_t>::max();
    limits.depth = limits.elements;
    if (const auto beyond = XmlBeyondLimits(
            std::string_view(body.constData(), static_cast<std::size_t>(body.size())), limits)) {
        MessageKey key;
        key.beyondLimits = QString::fromStdString(*beyond);
        return key;
    }
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            return MessageKey{xml.name().toString(), a.value(QStringLiteral("id")).toString(),
                              a.value(QStringLiteral("command")).toString(),
                              a.value(QStringLiteral("category")).toString(), QString()};
        }
    }
    return {};
}

MessageKey KeyOfMessage(const QByteArray& message) {
    const qsizetype at = message.indexOf("\r\n\r\n");
    return at < 0 ? MessageKey{} : KeyOfBody(message.mid(at + 4));
}

}  // namespace kyr::cli
