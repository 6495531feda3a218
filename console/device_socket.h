#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "console/host_lookup.h"

class QSocketNotifier;

namespace kyr {

// The console's one TCP client socket. It offers what the console needs of a
// socket control (Close, the remote host and port, Connect, State, SendData,
// GetData, and the DataArrival and Error events) and reports its progress as
// the ten state codes the status poll shows. A plain non-blocking socket
// watched by the event loop: the console needs no network library to start.
class DeviceSocket : public QObject {
    Q_OBJECT
  public:
    enum StateCode : int {
        kClosed = 0,
        kOpen = 1,
        kListening = 2,
        kConnectionPending = 3,
        kResolvingHost = 4,
        kHostResolved = 5,
        kConnecting = 6,
        kConnected = 7,
        kPeerClosing = 8,
        kError = 9,
    };

    // An attempt that gets no answer (a wrong address, a device switched off:
    // its SYN is dropped) ends after this with error 10060, "Connection timed
    // out", as on the platform the console comes from (about 21 s there).
    static constexpr std::chrono::milliseconds kConnectTimeout{20000};

    explicit DeviceSocket(QObject* parent = nullptr);
    ~DeviceSocket() override;

    // For tests, which cannot wait 20 s: from the next Connect on.
    void SetConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    std::chrono::milliseconds ConnectTimeout() const { return m_connectTimeout; }

    void Close();
    void SetRemoteHost(const QString& host) { m_remoteHost = host; }
    void SetRemotePort(qint64 port) { m_remotePort = port; }
    // Where Connect goes: the session record names the device by them.
    QString RemoteHost() const { return m_remoteHost; }
    qint64 RemotePort() const { return m_remotePort; }
    void Connect();
    int State() const;
    // Queues the bytes for sending; refused (false) when not connected.
    bool SendData(const QByteArray& bytes);
    // All received data not yet taken.
    QByteArray GetData();
    // The number of the connection Connect last opened, from 1; 0 before the first.
    int ConnectionNumber() const { return m_connection; }

  signals:
    void DataArrival(qint64 bytesWaiting);
    void Error(int number, const QString& description);
    // What went over the wire and what happened to the link, for the session record.
    void Sent(const QByteArray& bytes);
    void Received(const QByteArray& bytes);
    void LinkEvent(const QString& what);  // connect, connected, closed by peer, closed

  private:
    enum class Phase { kIdle, kResolving, kConnecting, kConnected };

    void OnLookedUp(std::vector<SocketAddress> addresses);
    void ConnectToNextAddress();
    void OnWritable();
    void OnConnectFinished();
    void OnReadable();
    void OnPeerClosed();
    void Flush();
    void DropSocket();
    void Fail(int number, const QString& description);
    void OnConnectTimeout();
    void DeliverArrivals();

    int m_fd = -1;
    Phase m_phase = Phase::kIdle;
    QSocketNotifier* m_readNotifier = nullptr;  // children: deleted with the socket at the latest
    QSocketNotifier* m_writeNotifier = nullptr;
    std::unique_ptr<HostLookup> m_lookup;
    std::vector<SocketAddress> m_addresses;  // still to try, in order
    int m_lastConnectError = 0;
    QByteArray m_received;  // read, not yet taken
    QByteArray m_unsent;    // queued; from m_unsentFrom on not yet taken by the system
    qsizetype m_unsentFrom = 0;
    QTimer m_connectTimer;
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    quint64 m_attempt = 0;  // counts Connect and Close: a report of an earlier attempt is dropped
    QString m_remoteHost;
    qint64 m_remotePort = 0;
    int m_heldState = kClosed;  // 8 or 9 hold until Close; 0 otherwise
    bool m_inArrival = false;
    bool m_sending = false;  // inside SendData
    quint64 m_takenCount = 0;
    int m_connection = 0;
};

}  // namespace kyr
