#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

namespace kyr::sim {

// Holds accepted connections that have not sent anything yet. A socket
// object of its own for each would put one more descriptor into every turn
// of the event loop, so a burst of thousands of idle connections slowed every
// other client down; here they wait in one kernel set (epoll) that the event
// loop watches as a single descriptor. A connection is handed on as soon as
// it has bytes to read; one that closes before it spoke is closed here.
class IdleParking : public QObject {
  public:
    using Take = std::function<void(int descriptor, const QString& peer)>;
    using Closed = std::function<void(const QString& peer)>;

    IdleParking(Take take, Closed closed, QObject* parent = nullptr);
    ~IdleParking() override;
    IdleParking(const IdleParking&) = delete;
    IdleParking& operator=(const IdleParking&) = delete;

    // False (and the descriptor left to the caller) when the set refuses it.
    bool park(int descriptor, const QString& peer);
    std::size_t parked() const { return m_peers.size(); }

  private:
    void onReady();
    // Out of the set; its peer's name.
    QString unpark(int descriptor);

    Take m_take;
    Closed m_closed;
    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<int, QString> m_peers;
};

}  // namespace kyr::sim
