#include "console/session_recorder.h"

#include <QFile>

#include "console/device_socket.h"
#include "kyr_version.h"
#include "session/session_segments.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_append.h"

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

std::string SessionRecorder::Device() const {
    return DeviceText(m_ws.RemoteHost().toStdString(), m_ws.RemotePort());
}

TranscriptHeader SessionRecorder::Header() const {
    TranscriptHeader header;
    header.created = m_created;
    header.tool = ConsoleToolText();
    header.device = Device();
    return header;
}

void SessionRecorder::Note(const std::string& text) {
    if (m_on) {
        m_recorder.Event(Conn(m_ws), text);
    }
}

bool SessionRecorder::RecordTo(const QString& path, QString* error) {
    // Never emptied: what an earlier run (perhaps one that crashed) left
    // there stays, and this session follows it as segments of its own.
    const AppendPreparation prepared = PrepareTranscriptAppend(path.toStdString());
    if (!prepared.ok) {
        *error = QString::fromStdString(prepared.error);
        return false;
    }
    if (!prepared.note.empty()) {
        qWarning("kyr-console: --record: %s", prepared.note.c_str());
    }
    // Made now, so that a path that cannot be written is reported at start,
    // not at the first record.
    QFile file(path);
    if (!file.open(QIODevice::Append)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    m_recordPath = path;
    return true;
}

void SessionRecorder::Keep(const Record& record) {
    if (record.dir == Direction::Event && record.event == kEventConnect && record.peer.empty()) {
        Record named = record;  // a connect names where it goes
        named.peer = Device();
        Keep(named);
        return;
    }
    m_store.Append(record);
    if (!m_recordPath.isEmpty()) {
        WriteToFile(record);
    }
    emit Appended();
}

void SessionRecorder::WriteToFile(const Record& record) {
    if (!m_cutter) {
        m_cutter = std::make_unique<SegmentCutter>(Header());
    }
    if (const auto header = m_cutter->Begins(record)) {
        // Each segment is opened to append: the first after what the file
        // held, the next after the segment before.
        m_file = std::make_unique<TranscriptWriter>();
        std::string error;
        if (!m_file->Open(m_recordPath.toStdString(), *header, error,
                          TranscriptWriter::Mode::Append)) {
            qWarning("kyr-console: --record: %s", error.c_str());
        }
    }
    if (!m_file->IsOpen()) {
        return;
    }
    bool written = false;
    if (m_cutter->Renumbers()) {
        Record renumbered = record;
        m_cutter->Renumber(renumbered);
        written = m_file->Append(renumbered);
    } else {
        written = m_file->Append(record);
    }
    if (!written) {
        qWarning("kyr-console: --record: %s", m_file->LastError().c_str());
    }
}

}  // namespace kyr
