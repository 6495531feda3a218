#include "kyr/run_socket_link.h"

#include <QThread>
#include <algorithm>

#include "transcript/iso_time.h"
#include "transcript/record.h"
#include "transcript/transcript_recorder.h"

namespace kyr {
namespace {

// Between two pieces of a request written in pieces: long enough for a
// device on loopback to read each piece by itself.
constexpr unsigned long kPieceGapMs = 5;

int RemainingMs(std::int64_t deadlineUs) {
    const std::int64_t left = deadlineUs - MonotonicUs();
    return left <= 0 ? 0 : static_cast<int>(std::max<std::int64_t>(1, left / 1000));
}

}  // namespace

SocketLink::SocketLink(const Device& device, int timeoutMs, TranscriptRecorder* recorder,
                       std::size_t maxAnswerBytes)
    : m_device(device),
      m_timeoutMs(timeoutMs),
      m_recorder(recorder),
      m_maxAnswerBytes(maxAnswerBytes),
      m_reader(maxAnswerBytes, "--max-answer-bytes raises it") {}

SocketLink::~SocketLink() {
    Close();
}

void SocketLink::Event(const std::string& text) {
    if (m_recorder) {
        m_recorder->Event(m_conn, text);
    }
}

std::string SocketLink::Open() {
    Close();
    m_socket = std::make_unique<QTcpSocket>();
    m_reader = AnswerReader(m_maxAnswerBytes, "--max-answer-bytes raises it");
    if (m_recorder) {
        m_conn = m_recorder->NewConnection();
    }
    Event(std::string(kEventConnect));
    m_socket->connectToHost(QString::fromStdString(m_device.host), m_device.portNumber);
    if (!m_socket->waitForConnected(m_timeoutMs)) {
        const bool late = m_socket->error() == QAbstractSocket::SocketTimeoutError ||
                          m_socket->state() != QAbstractSocket::UnconnectedState;
        const std::string reason =
            late ? "no connection within " + std::to_string(m_timeoutMs) + " ms"
                 : m_socket->errorString().toStdString();
        Event(std::string(kEventErrorPrefix) + reason);
        m_socket->abort();
        m_socket.reset();
        return "cannot connect to " + m_device.host + ":" + m_device.port + ": " + reason;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_open = true;
    Event(std::string(kEventConnected));
    return {};
}

void SocketLink::Close() {
    if (!m_socket) {
        return;
    }
    if (m_recorder) {
        m_recorder->EndConnection(m_conn);
    }
    if (m_open) {
        m_socket->abort();
        Event(std::string(kEventClosed));
    }
    m_open = false;
    m_socket.reset();
}

void SocketLink::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool SocketLink::TakeArrival() {
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty()) {
        return false;
    }
    const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
    if (m_recorder) {
        m_recorder->Rx(m_conn, bytes);
    }
    m_reader.Append(bytes);
    return true;
}

// Whole answers that came before the request was written answer nobody now
// (a device that answers twice); they must not pass for this request's answer.
void SocketLink::DropUnaskedAnswers() {
    TakeArrival();
    while (m_reader.Take()) {
    }
}

std::string SocketLink::WriteFailure() {
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError ||
        m_socket->state() != QAbstractSocket::ConnectedState) {
        Event(std::string(kEventClosedByPeer));
        m_open = false;
        return "the device closed the connection";
    }
    return "the request could not be written: " + m_socket->errorString().toStdString();
}

bool SocketLink::WriteAll(const std::string& framed, std::string& failure) {
    // A close the device sent since the last answer shows before the write.
    TakeArrival();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        failure = WriteFailure();
        return false;
    }
    if (m_recorder) {
        m_recorder->Tx(m_conn, framed);
    }
    // In pieces, each sent on its own before the next: a device reads them
    // one by one, as it would from a slow or fragmenting network.
    const auto size = static_cast<qint64>(framed.size());
    const qint64 pieces = std::clamp<qint64>(m_pieces, 1, std::max<qint64>(size, 1));
    for (qint64 i = 0, at = 0; i < pieces; ++i) {
        const qint64 end = size * (i + 1) / pieces;
        if (i > 0) {
            QThread::msleep(kPieceGapMs);
        }
        if (m_socket->write(framed.data() + at, end - at) != end - at) {
            failure = WriteFailure();
            return false;
        }
        at = end;
        while (m_socket->bytesToWrite() > 0) {
            if (!m_socket->waitForBytesWritten(m_timeoutMs)) {
                failure = WriteFailure();
                return false;
            }
        }
    }
    return true;
}

void SocketLink::WriteInPieces(int pieces) {
    m_pieces = pieces;
}

bool SocketLink::ReadAnswer(std::int64_t deadlineUs, std::string& answer, std::string& failure) {
    for (;;) {
        if (auto whole = m_reader.Take()) {
            answer = std::move(*whole);
            return true;
        }
        if (!m_reader.Broken().empty()) {
            failure = m_reader.Broken();
            return false;
        }
        const int left = RemainingMs(deadlineUs);
        if (left == 0 || !m_socket->waitForReadyRead(left)) {
            if (TakeArrival()) {
                continue;  // the last bytes came with the close
            }
            const bool closed = m_socket->state() != QAbstractSocket::ConnectedState ||
                                m_socket->error() == QAbstractSocket::RemoteHostClosedError;
            failure = closed ? "the device closed the connection"
                             : "no answer within " + std::to_string(m_timeoutMs) + " ms";
            if (closed) {
                Event(std::string(kEventClosedByPeer));
                m_open = false;
            }
            return false;
        }
        TakeArrival();
    }
}

LinkAnswer SocketLink::Exchange(const std::string& framed) {
    LinkAnswer result;
    if (!m_socket || !m_open) {
        result.failure = "not connected";
        return result;
    }
    DropUnaskedAnswers();
    const std::int64_t start = MonotonicUs();
    if (!WriteAll(framed, result.failure)) {
        return result;
    }
    result.ok = ReadAnswer(start + static_cast<std::int64_t>(m_timeoutMs) * 1000, result.answer,
                           result.failure);
    result.micros = MonotonicUs() - start;
    if (!result.ok) {
        result.answer = m_reader.Pending();  // what came of the answer, for the report
    }
    return result;
}

}  // namespace kyr
