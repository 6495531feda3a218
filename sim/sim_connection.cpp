#include "sim/sim_connection.h"

#include <string_view>

#include "sim/answer_faults.h"
#include "sim/http_answer.h"
#include "sim/http_request_check.h"
#include "sim/xml_tree.h"

namespace kyr::sim {
namespace {

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString textOf(const std::string& text) {
    return QString::fromUtf8(bytesOf(text));
}

}  // namespace

SimConnection::SimConnection(QTcpSocket* socket, ServiceContext& context, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_context(context),
      m_peer(QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort())),
      m_writer(socket, context.faults, [this](const QByteArray& answer) {
          m_context.log.record(QStringLiteral("tx"), m_peer, answer);
      }) {
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &SimConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimConnection::onDisconnected);
    m_context.state.note(QStringLiteral("connection from %1").arg(m_peer));
    // A peer that is gone before it was taken up sends no disconnected signal any more.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        onDisconnected();
    }
}

void SimConnection::onReadyRead() {
    const QByteArray bytes = m_socket->readAll();
    if (m_closing) {
        return;
    }
    auto events =
        m_parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const auto& event : events) {
        if (m_closing) {
            return;
        }
        if (const auto* error = std::get_if<HttpFramingError>(&event)) {
            m_context.log.record(QStringLiteral("rx"), m_peer, bytesOf(error->raw));
            send(httpBadRequest(textOf(error->reason)));
        } else {
            handleRequest(std::get<HttpRequest>(event));
        }
    }
}

void SimConnection::handleRequest(const HttpRequest& request) {
    m_context.log.record(QStringLiteral("rx"), m_peer, bytesOf(request.raw));
    if (const auto refusal = refusalReason(request)) {
        send(httpBadRequest(textOf(*refusal)));
        return;
    }
    const auto document = parseXmlDocument(bytesOf(request.body));
    if (!document.root) {
        send(httpBadRequest(QStringLiteral("body is not well-formed XML: ") + document.error));
        return;
    }
    const auto answer = answerRequest(*document.root, m_context.state, m_context.router);
    if (answer) {
        send(httpOk(shapedBody(*answer, m_context.faults)));
    }
}

void SimConnection::send(const QByteArray& httpAnswer) {
    ++m_answered;
    m_closing = m_context.faults.closeAfter > 0 && m_answered >= m_context.faults.closeAfter;
    if (m_closing) {
        m_context.state.note(
            QStringLiteral("closing %1 after %2 answers").arg(m_peer).arg(m_answered));
    }
    m_writer.enqueue(pairedUp(httpAnswer, m_context.faults.pair), m_closing);
}

void SimConnection::onDisconnected() {
    m_context.state.note(QStringLiteral("connection from %1 closed").arg(m_peer));
    deleteLater();
}

}  // namespace kyr::sim
