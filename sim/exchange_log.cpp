#include "sim/exchange_log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "transcript/password_masker.h"

namespace kyr::sim {

QString maskedLogText(const QByteArray& bytes) {
    const auto masked = kyr::MaskPasswordValues(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QByteArray shown;
    qsizetype copied = 0;
    for (const auto& [begin, end] : masked.masked) {
        shown += bytes.sliced(copied, static_cast<qsizetype>(begin) - copied) + "***";
        copied = static_cast<qsizetype>(end);
    }
    shown += bytes.sliced(copied);
    return QString::fromUtf8(shown);
}

bool ExchangeLog::open(const QString& path, QString* error) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

void ExchangeLog::record(const QString& direction, const QString& peer, const QByteArray& bytes) {
    if (!m_file.isOpen()) {
        return;
    }
    // Masked before it is cut, so a cut can never expose part of a password.
    const QString text = maskedLogText(bytes);
    QJsonObject line{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("peer"), peer},
        {QStringLiteral("bytes"), static_cast<qint64>(bytes.size())},
        {QStringLiteral("text"), text.left(kLoggedTextLimit)},
    };
    if (text.size() > kLoggedTextLimit) {
        line.insert(QStringLiteral("truncated"), true);
    }
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}

}  // namespace kyr::sim
