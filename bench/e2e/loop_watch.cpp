#include "e2e/loop_watch.h"

#include "e2e/clock.h"

namespace kyr::bench {

LoopWatch::LoopWatch() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &LoopWatch::OnTick);
}

void LoopWatch::Start() {
    m_lastTickNs = NowNs();
    m_longestGapNs = 0;
    m_lastTickCpuNs = ThreadCpuNs();
    m_longestBusyNs = 0;
    m_timer.start();
}

void LoopWatch::OnTick() {
    const std::int64_t now = NowNs();
    m_longestGapNs = std::max(m_longestGapNs, now - m_lastTickNs);
    m_lastTickNs = now;
    const std::int64_t cpu = ThreadCpuNs();
    m_longestBusyNs = std::max(m_longestBusyNs, cpu - m_lastTickCpuNs);
    m_lastTickCpuNs = cpu;
}

}  // namespace kyr::bench
