#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace kyr::bench {

// A 1 ms timer on the event loop of the console under test: the longest gap
// between two of its ticks is the longest time the loop was kept from running.
// The thread's own CPU time between two ticks is kept too: on a busy machine
// the gap also holds time the thread waited for a core, its CPU time only
// the work it did in one stretch.
class LoopWatch : public QObject {
  public:
    LoopWatch();
    void Start();
    void Stop() { m_timer.stop(); }
    double LongestGapNs() const { return static_cast<double>(m_longestGapNs); }
    double LongestBusyNs() const { return static_cast<double>(m_longestBusyNs); }

  private:
    void OnTick();

    QTimer m_timer;
    std::int64_t m_lastTickNs = 0;
    std::int64_t m_longestGapNs = 0;
    std::int64_t m_lastTickCpuNs = 0;
    std::int64_t m_longestBusyNs = 0;
};

}  // namespace kyr::bench
