#include "kyr/proxy_connection.h"

#include <QScopedValueRollback>
#include <string_view>

#include "transcript/iso_time.h"

namespace kyr::cli {
namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

ProxyConnection::ProxyConnection(QTcpSocket* client, const HostPort& device,
                                 TranscriptRecorder& recorder, ExchangeReporter::Print print,
                                 QObject* parent)
    : QObject(parent),
      client_(client),
      device_(new QTcpSocket(this)),
      recorder_(recorder),
      conn_(recorder.NewConnection()),
      reporter_(conn_, std::move(print)) {
    client_->setParent(this);
    // Bounded reads: Qt stops taking bytes from the kernel at this size.
    client_->setReadBufferSize(kWindow);
    device_->setReadBufferSize(kWindow);
    client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    device_->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(client_, &QTcpSocket::readyRead, this, &ProxyConnection::PumpToDevice);
    connect(device_, &QTcpSocket::bytesWritten, this, &ProxyConnection::PumpToDevice);
    connect(device_, &QTcpSocket::readyRead, this, &ProxyConnection::PumpToClient);
    connect(client_, &QTcpSocket::bytesWritten, this, &ProxyConnection::PumpToClient);
    connect(device_, &QTcpSocket::connected, this, &ProxyConnection::OnDeviceConnected);
    // Queued: a close noticed inside a flush is handled after the piece being
    // forwarded is recorded, never in the middle of it.
    connect(device_, &QTcpSocket::errorOccurred, this, &ProxyConnection::OnDeviceError,
            Qt::QueuedConnection);
    connect(device_, &QTcpSocket::disconnected, this, &ProxyConnection::OnDeviceClosed,
            Qt::QueuedConnection);
    connect(client_, &QTcpSocket::disconnected, this, &ProxyConnection::OnClientClosed,
            Qt::QueuedConnection);

    recorder_.Event(conn_, kEventConnect);
    device_->connectToHost(device.host, device.port);
}

ProxyConnection::~ProxyConnection() = default;

void ProxyConnection::OnDeviceConnected() {
    deviceUp_ = true;
    device_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    recorder_.Event(conn_, kEventConnected);
    PumpToDevice();  // what the client sent meanwhile
}

// flush() may report bytes written at once and so call a pump again from
// inside itself; the outer loop carries on instead, so pieces are recorded in
// the order they were forwarded.
void ProxyConnection::PumpToDevice() {
    if (!deviceUp_ || done_ || pumpingToDevice_) {
        return;
    }
    const QScopedValueRollback guard(pumpingToDevice_, true);
    while (client_->bytesAvailable() > 0 && device_->bytesToWrite() < kWindow) {
        const QByteArray bytes = client_->read(kWindow - device_->bytesToWrite());
        device_->write(bytes);
        // Sent now, before the recording work, not when the loop next runs.
        device_->flush();
        recorder_.Tx(conn_, View(bytes));
        reporter_.Tx(View(bytes), MonotonicUs());
    }
}

void ProxyConnection::PumpToClient() {
    if (done_ || pumpingToClient_) {
        return;
    }
    const QScopedValueRollback guard(pumpingToClient_, true);
    while (device_->bytesAvailable() > 0 && client_->bytesToWrite() < kWindow) {
        const QByteArray bytes = device_->read(kWindow - client_->bytesToWrite());
        client_->write(bytes);
        client_->flush();
        recorder_.Rx(conn_, View(bytes));
        reporter_.Rx(View(bytes), MonotonicUs());
    }
}

void ProxyConnection::OnDeviceError(QAbstractSocket::SocketError error) {
    if (done_ || error == QAbstractSocket::RemoteHostClosedError) {
        return;  // an orderly close: OnDeviceClosed records it
    }
    recorder_.Event(conn_, std::string(kEventErrorPrefix) + device_->errorString().toStdString());
    done_ = true;
    // The device refused or broke the connection: so is the client's.
    client_->abort();
    Finish();
}

void ProxyConnection::OnDeviceClosed() {
    if (done_) {
        return;
    }
    recorder_.Event(conn_, kEventClosedByPeer);
    done_ = true;
    // Whatever the device sent before closing still reaches the client.
    while (device_->bytesAvailable() > 0) {
        const QByteArray bytes = device_->readAll();
        client_->write(bytes);
        recorder_.Rx(conn_, View(bytes));
        reporter_.Rx(View(bytes), MonotonicUs());
    }
    client_->disconnectFromHost();
    Finish();
}

void ProxyConnection::OnClientClosed() {
    if (done_) {
        return;
    }
    // Closing the device side below may report its close at once: it is ours.
    done_ = true;
    if (deviceUp_) {
        while (client_->bytesAvailable() > 0) {
            const QByteArray bytes = client_->readAll();
            device_->write(bytes);
            recorder_.Tx(conn_, View(bytes));
        }
        device_->disconnectFromHost();
    } else {
        device_->abort();
    }
    Finish();
}

void ProxyConnection::Shut() {
    if (done_) {
        return;
    }
    done_ = true;
    client_->abort();
    device_->abort();
    Finish();
}

void ProxyConnection::Finish() {
    recorder_.EndConnection(conn_);
    recorder_.Event(conn_, kEventClosed);
    emit finished();
    // Both sockets may still be writing their last bytes out; this object
    // goes only when neither is.
    connect(client_, &QTcpSocket::stateChanged, this, &ProxyConnection::DeleteWhenIdle);
    connect(device_, &QTcpSocket::stateChanged, this, &ProxyConnection::DeleteWhenIdle);
    DeleteWhenIdle();
}

void ProxyConnection::DeleteWhenIdle() {
    if (client_->state() == QAbstractSocket::UnconnectedState &&
        device_->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
    }
}

}  // namespace kyr::cli
