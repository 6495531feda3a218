#include "sim/sim_connection.h"

#include <algorithm>
#include <string_view>

#include "sim/answer_faults.h"
#include "sim/http_answer.h"
#include "sim/http_request_check.h"
#include "sim/xml_bounds.h"
#include "sim/xml_tree.h"

namespace kyr::sim {
namespace {

// The socket holds no more than this for us, so requests are taken in
// slices of it: a client never makes the simulator buffer much.
constexpr qint64 kReadChunk = 64 * 1024;

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString textOf(const std::string& text) {
    return QString::fromUtf8(bytesOf(text));
}

}  // namespace

SimConnection::SimConnection(QTcpSocket* socket, QString peer, ServiceContext& context,
                             QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_context(context),
      m_peer(std::move(peer)),
      m_writer(socket, context.faults, [this](const QByteArray& answer) {
          m_context.log.record(QStringLiteral("tx"), m_peer, answer);
      }) {
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kReadChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &SimConnection::onReadyRead);
    // Answers going out may be what reading waits for.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &SimConnection::onWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimConnection::onDisconnected);
    // A peer that is gone before it was taken up sends no disconnected signal any more.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        onDisconnected();
    }
}

SimConnection::~SimConnection() {
    m_context.budget.release(m_inBudget);
}

bool SimConnection::open() const {
    return m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isOpen();
}

void SimConnection::onWritten(qint64 bytes) {
    const qint64 counted = std::min(bytes, m_inBudget);
    m_inBudget -= counted;
    m_context.budget.release(counted);
    onReadyRead();
}

void SimConnection::onReadyRead() {
    // Writing an answer can report bytes written at once; the requests in
    // hand come first.
    if (m_reading) {
        return;
    }
    m_reading = true;
    while (!m_closing && open()) {
        if (!m_context.budget.mayTakeMore(m_writer.unsentBytes())) {
            if (m_writer.unsentBytes() <= AnswerBudget::kPerConnection) {
                // Held back by the others' answers: this one's own writes may never wake it.
                m_context.budget.waitForRoom(this, [this] { onReadyRead(); });
            }
            break;
        }
        if (!m_requests.empty()) {
            const Taken taken = std::move(m_requests.front());
            m_requests.pop_front();
            takeRequest(taken);
            continue;
        }
        if (m_socket->bytesAvailable() <= 0) {
            break;
        }
        // All of it: the socket reads on from the kernel only after a read
        // has asked it for more than its buffer holds.
        const QByteArray bytes = m_socket->readAll();
        auto events = m_parser.feed(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // The first request that ends here began in an earlier read (or this one).
        int reads = m_readsOfNext + 1;
        for (auto& event : events) {
            m_requests.push_back({std::move(event), reads});
            reads = 1;
        }
        m_readsOfNext = m_parser.bufferedBytes() == 0 ? 0 : reads;
    }
    m_reading = false;
    if (m_closing && open()) {
        m_requests.clear();
        m_socket->readAll();  // later requests are ignored
    }
}

void SimConnection::takeRequest(const Taken& taken) {
    if (const auto* error = std::get_if<HttpFramingError>(&taken.event)) {
        m_context.log.record(QStringLiteral("rx"), m_peer, bytesOf(error->raw));
        send(httpBadRequest(textOf(error->reason)));
    } else {
        handleRequest(std::get<HttpRequest>(taken.event), taken.reads);
    }
}

void SimConnection::handleRequest(const HttpRequest& request, int reads) {
    if (m_context.log.isOpen()) {
        m_context.log.record(QStringLiteral("rx"), m_peer, bytesOf(request.raw()));
    }
    if (const auto refusal = refusalReason(request)) {
        send(httpBadRequest(textOf(*refusal)));
        return;
    }
    // Read in place: the body is not copied again.
    const auto body =
        QByteArray::fromRawData(request.body.data(), static_cast<qsizetype>(request.body.size()));
    if (const auto broken = brokenXmlBound(body)) {
        send(httpBadRequest(QStringLiteral("body goes beyond a limit: ") + *broken));
        return;
    }
    const auto document = parseXmlDocument(body);
    if (!document.root) {
        send(httpBadRequest(QStringLiteral("body is not well-formed XML: ") + document.error));
        return;
    }
    const auto answer = answerRequest(*document.root, m_context.state, m_context.router);
    const int lostAfter = m_context.faults.loseAnswerAfterPieces;
    if (answer && lostAfter > 0 && reads > lostAfter) {
        m_context.state.note(QStringLiteral("answer to %1 lost: its request came in %2 reads "
                                            "(--lose-answer-after-pieces)")
                                 .arg(document.root->attributeOr(QStringLiteral("id")))
                                 .arg(reads));
        return;
    }
    if (answer && !answer->refusal.isEmpty()) {
        m_context.state.note(QStringLiteral("refused %1/%2 %3 from %4: %5")
                                 .arg(document.root->attributeOr(QStringLiteral("command")),
                                      document.root->attributeOr(QStringLiteral("category")),
                                      document.root->attributeOr(QStringLiteral("id")), m_peer,
                                      answer->refusal));
    }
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
    QByteArray answer = pairedUp(httpAnswer, m_context.faults.pair);
    m_inBudget += answer.size();
    m_context.budget.add(answer.size());
    m_writer.enqueue(std::move(answer), m_closing);
}

void SimConnection::onDisconnected() {
    if (m_gone) {
        return;
    }
    m_gone = true;
    m_context.state.note(QStringLiteral("connection from %1 closed").arg(m_peer));
    // Nothing more goes out: what waits is dropped now, not when the object goes.
    m_requests.clear();
    m_writer.abandon();
    m_context.budget.release(m_inBudget);
    m_inBudget = 0;
    deleteLater();
}

}  // namespace kyr::sim
