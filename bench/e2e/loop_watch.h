#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace kyr::bench {

// A 1 ms timer on the event loop of the console under test: the longest gap
// between two of its ticks is the longest time the loop was kept from running.
class LoopWatch : public QObject {
  public:
    LoopWatch();
    void Start();
    void Stop() { m_timer.stop(); }
    double LongestGapNs() const { return static_cast<double>(m_longestGapNs); }

  private:
    void OnTick();

    QTimer m_timer;
    std::int64_t m_lastTickNs = 0;
    std::int64_t m_longestGapNs = 0;
};

}  // namespace kyr::bench
