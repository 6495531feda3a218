#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>

namespace kyr::sim {

// Takes connections off a listening QTcpServer's socket itself. QTcpServer
// takes a failing accept for a passing trouble and tries again at once, so at
// the descriptor limit it spins at full CPU for as long as the limit lasts.
// Here such a failure pauses accepting: it is tried again after a short while
// and whenever the owner says a descriptor was freed. A run of failures, up
// to the moment nothing is left waiting, is told once.
class ConnectionAcceptor : public QObject {
  public:
    using Take = std::function<void(qintptr descriptor)>;
    using Note = std::function<void(const QString& line)>;

    static constexpr int kRetryMs = 100;

    ConnectionAcceptor(QTcpServer& server, Take take, Note note, QObject* parent = nullptr);

    // After a successful listen(): from now on this object accepts.
    void start();
    // A connection closed: accepting goes on at once if it was paused.
    void descriptorFreed();

  private:
    void acceptAll();
    void pause(int error);

    QTcpServer& m_server;
    Take m_take;
    Note m_note;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    bool m_told = false;  // the current pause was told
};

}  // namespace kyr::sim
