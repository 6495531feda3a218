#include "kyr/proxy_connection.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "transcript/iso_time.h"

namespace kyr::cli {
namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The most a SocketStream reads at once. A read shorter than what was asked
// (and than this) found the kernel empty: reading again would only return
// EAGAIN, a system call per message in each direction; the read notifier,
// still on, tells when more has come.
constexpr qint64 kOneRead = 64 * 1024;

bool FoundKernelEmpty(const QByteArray& bytes, qint64 asked) {
    return bytes.size() < std::min(asked, kOneRead);
}

}  // namespace

ProxyConnection::ProxyConnection(int clientDescriptor, const HostPort& device,
                                 TranscriptRecorder& recorder, ExchangeReporter::Print print,
                                 QObject* parent)
    : QObject(parent),
      client_(new SocketStream(clientDescriptor, this)),
      device_(nullptr),
      deviceAddress_(device),
      recorder_(recorder),
      conn_(recorder.NewConnection()),
      print_(print),
      reporter_(conn_, std::move(print)) {
    recorder_.Event(conn_, kEventConnect);
    connect(client_, &SocketStream::readyRead, this, &ProxyConnection::PumpToDevice);
    connect(client_, &SocketStream::bytesWritten, this, &ProxyConnection::PumpToClient);
    connect(client_, &SocketStream::failed, this, &ProxyConnection::OnClientFailed);
    connect(client_, &SocketStream::readEnded, this, &ProxyConnection::OnClientEnded);
    connect(client_, &SocketStream::bytesWritten, this, &ProxyConnection::EndIfDone);
    ConnectDevice();
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        OnDeviceFailed(QStringLiteral("no connection within %1 s").arg(kConnectTimeoutMs / 1000));
    });
    connectTimer_.start(kConnectTimeoutMs);
}

ProxyConnection::~ProxyConnection() = default;

void ProxyConnection::ConnectDevice() {
    device_ = SocketStream::ConnectTo(deviceAddress_, this);
    connect(device_, &SocketStream::bytesWritten, this, &ProxyConnection::PumpToDevice);
    connect(device_, &SocketStream::readyRead, this, &ProxyConnection::PumpToClient);
    connect(device_, &SocketStream::connected, this, &ProxyConnection::OnDeviceConnected);
    connect(device_, &SocketStream::failed, this, &ProxyConnection::OnDeviceFailed);
    connect(device_, &SocketStream::readEnded, this, &ProxyConnection::OnDeviceEnded);
    connect(device_, &SocketStream::bytesWritten, this, &ProxyConnection::EndIfDone);
}

void ProxyConnection::OnDeviceConnected() {
    connectTimer_.stop();
    recorder_.Event(conn_, kEventConnected);
    PumpToDevice();  // what the client sent meanwhile
    if (client_->AtEnd()) {
        device_->ShutdownWrite();
    }
}

void ProxyConnection::PumpToDevice() {
    if (done_ || !device_->IsConnected()) {
        return;
    }
    while (device_->BytesToWrite() < kWindow) {
        const qint64 asked = kWindow - device_->BytesToWrite();
        const QByteArray bytes = client_->Read(asked);
        if (bytes.isEmpty()) {
            break;
        }
        device_->Write(bytes);
        recorder_.Tx(conn_, View(bytes));
        reporter_.Tx(View(bytes), MonotonicUs());
        if (FoundKernelEmpty(bytes, asked)) {
            break;
        }
    }
    if (reporter_.Unpaired() > 0 && !unansweredNoted_) {
        NoteUnanswered();
    }
    if (device_->BytesToWrite() < kWindow) {
        client_->ResumeReading();
    }
}

void ProxyConnection::PumpToClient() {
    if (done_) {
        return;
    }
    while (client_->BytesToWrite() < kWindow) {
        const qint64 asked = kWindow - client_->BytesToWrite();
        const QByteArray bytes = device_->Read(asked);
        if (bytes.isEmpty()) {
            break;
        }
        client_->Write(bytes);
        recorder_.Rx(conn_, View(bytes));
        reporter_.Rx(View(bytes), MonotonicUs());
        if (FoundKernelEmpty(bytes, asked)) {
            break;
        }
    }
    if (client_->BytesToWrite() < kWindow) {
        device_->ResumeReading();
    }
}

// The printed lines pair answers with a bounded list of requests: say once,
// in the transcript and on the screen, that this list overflowed.
void ProxyConnection::NoteUnanswered() {
    unansweredNoted_ = true;
    const QString text = QStringLiteral(
                             "more than %1 requests unanswered; the printed lines pair "
                             "no later request with its answer")
                             .arg(ExchangeReporter::kMaxPending);
    recorder_.Event(conn_, std::string(kEventErrorPrefix) + text.toStdString());
    print_(QStringLiteral("conn %1: %2").arg(conn_).arg(text));
}

void ProxyConnection::OnDeviceFailed(const QString& reason) {
    if (done_) {
        return;
    }
    const int error = device_->FailureErrno();
    const bool reached = device_->IsConnected();
    // No descriptor for the device's side yet: one frees as other connections end.
    if (!reached && (error == EMFILE || error == ENFILE) && connectTimer_.isActive()) {
        // The failed stream stays until then: closed, it takes and sends nothing.
        QTimer::singleShot(kRetryMs, this, [this, failed = device_] {
            if (!done_) {
                failed->deleteLater();
                ConnectDevice();
            }
        });
        return;
    }
    connectTimer_.stop();
    recorder_.Event(conn_, std::string(kEventErrorPrefix) + reason.toStdString());
    print_(QStringLiteral("conn %1: the device at %2 %3: %4")
               .arg(conn_)
               .arg(deviceAddress_.Text(),
                    reached ? QStringLiteral("broke the connection")
                            : QStringLiteral("cannot be reached"),
                    reason));
    // The device refused or broke the connection: so is the client's.
    Finish();
}

void ProxyConnection::OnClientFailed(const QString& reason) {
    if (done_) {
        return;
    }
    recorder_.Event(conn_, std::string(kEventErrorPrefix) + "client: " + reason.toStdString());
    Finish();
}

void ProxyConnection::OnDeviceEnded() {
    if (done_) {
        return;
    }
    recorder_.Event(conn_, kEventClosedByPeer);
    print_(QStringLiteral("conn %1: the device closed the connection").arg(conn_));
    // Whatever the device sent before is on its way; then the client hears the end.
    PumpToClient();
    client_->ShutdownWrite();
    EndIfDone();
}

void ProxyConnection::OnClientEnded() {
    if (done_) {
        return;
    }
    if (!device_->IsConnected()) {
        return;  // passed on once the device's side is connected
    }
    PumpToDevice();
    // The client will send nothing more: nor will this side to the device,
    // whose answers still reach the client.
    device_->ShutdownWrite();
    EndIfDone();
}

void ProxyConnection::EndIfDone() {
    if (!done_ && client_->Finished() && device_->Finished()) {
        Finish();
    }
}

void ProxyConnection::Shut() {
    if (!done_) {
        Finish();
    }
}

void ProxyConnection::Finish() {
    done_ = true;
    connectTimer_.stop();
    recorder_.EndConnection(conn_);
    recorder_.Event(conn_, kEventClosed);
    client_->Close();
    device_->Close();
    deleteLater();
}

}  // namespace kyr::cli
