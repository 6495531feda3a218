#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace kyr::sim {

// What the answers that clients have not taken yet may hold, on each
// connection and over all of them. A connection is read from while its own
// unsent answers are within its bound and the sum over all connections is
// within the overall one; but a connection with almost nothing unsent is
// always read from, so a fresh login is answered at once however much the
// others hold back. Memory then stays within the overall bound plus a
// little per connection.
class AnswerBudget {
  public:
    static constexpr qint64 kAlwaysAllowed = 64 * 1024;
    static constexpr qint64 kPerConnection = 1024 * 1024;
    static constexpr qint64 kOverall = 16 * 1024 * 1024;

    void add(qint64 bytes) { m_total += bytes; }
    // Bytes that left (or were dropped); wakes those waiting once there is room.
    void release(qint64 bytes);
    qint64 total() const { return m_total; }

    // True when a connection with `own` unsent bytes may take more requests.
    bool mayTakeMore(qint64 own) const;
    // `resume` runs (queued, in `who`'s thread) when the overall sum is back
    // within its bound; nothing runs when `who` is gone by then.
    void waitForRoom(QObject* who, std::function<void()> resume);

  private:
    struct Waiting {
        QPointer<QObject> who;
        std::function<void()> resume;
    };

    qint64 m_total = 0;
    std::vector<Waiting> m_waiting;
};

}  // namespace kyr::sim
