#include "console/session_recorder.h"

#include <QFile>

#include "console/device_socket.h"
#include "kyr_version.h"
#include "transcript/iso_time.h"

namespace kyr {
namespace {

std::string_view Bytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

std::uint64_t Conn(const DeviceSocket& ws) {
    return static_cast<std::uint64_t>(ws.ConnectionNumber());
}

}  // namespace

std::string ConsoleToolText() {
    return "kyr-console " + std::to_string(version::kMajor) + "." +
           std::to_string(version::kMinor) + "." + std::to_string(version::kRevision);
}

SessionRecorder::SessionRecorder(DeviceSocket& ws, QObject* parent)
    : QObject(parent),
      m_ws(ws),
      m_recorder([this](const Record& record) { Keep(record); }),
      m_created(IsoUtcMs(WallClockMs())) {
    connect(&ws, &DeviceSocket::Sent, this, [this](const QByteArray& bytes) {
        if (m_on) {
            m_recorder.Tx(Conn(m_ws), Bytes(bytes));
        }
    });
    connect(&ws, &DeviceSocket::Received, this, [this](const QByteArray& bytes) {
        if (m_on) {
            m_recorder.Rx(Conn(m_ws), Bytes(bytes));
        }
    });
    connect(&ws, &DeviceSocket::LinkEvent, this, [this](const QString& what) {
        if (!m_on) {
            return;
        }
        if (what == QLatin1String(kEventClosed.data()) ||
            what == QLatin1String(kEventClosedByPeer.data())) {
            m_recorder.EndConnection(Conn(m_ws));  // bytes held back by the mask go first
        }
        m_recorder.Event(Conn(m_ws), what.toStdString());
    });
    connect(&ws, &DeviceSocket::Error, this, [this](int, const QString& description) {
        if (!m_on) {
            return;
        }
        m_recorder.Event(Conn(m_ws), std::string(kEventErrorPrefix) + description.toStdString());
    });
}

SessionRecorder::~SessionRecorder() = default;

TranscriptHeader SessionRecorder::Header() const {
    TranscriptHeader header;
    header.created = m_created;
    header.tool = ConsoleToolText();
    header.device =
        (m_ws.RemoteHost() + QLatin1Char(':') + QString::number(m_ws.RemotePort())).toStdString();
    return header;
}

bool SessionRecorder::RecordTo(const QString& path, QString* error) {
    // Made now, so that a path that cannot be written is reported at start,
    // not at the first record.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    m_recordPath = path;
    return true;
}

void SessionRecorder::Keep(const Record& record) {
    m_store.Append(record);
    if (!m_recordPath.isEmpty() && !m_file) {
        m_file = std::make_unique<TranscriptWriter>();
        std::string error;
        if (!m_file->Open(m_recordPath.toStdString(), Header(), error)) {
            qWarning("kyr-console: --record: %s", error.c_str());
        }
    }
    if (m_file && m_file->IsOpen() && !m_file->Append(record)) {
        qWarning("kyr-console: --record: %s", m_file->LastError().c_str());
    }
    emit Appended();
}

}  // namespace kyr
