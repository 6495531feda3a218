#include "kyr/run_progress.h"

#include <cstdio>

#include "metrics/latency_summary.h"

namespace kyr {

std::string ProgressText(std::int64_t elapsedMicros, const RunMetrics& metrics) {
    const std::int64_t seconds = elapsedMicros / 1'000'000;
    char head[64];
    std::snprintf(head, sizeof head, "%lld:%02lld:%02lld elapsed, ",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    LatencyHistogram all;
    for (const auto& [kind, m] : metrics.kinds) {
        all.Merge(m.latency);
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f/s",
                  elapsedMicros > 0
                      ? static_cast<double>(all.Count()) * 1e6 / static_cast<double>(elapsedMicros)
                      : 0.0);
    return head + std::to_string(all.Count()) + " exchanges, " + rate + ", " +
           std::to_string(metrics.Errors()) + " errors, p99 " + MillisText(all.ValueAt(0.99));
}

RunProgress::Timing RunProgress::TimingFor(bool terminal) {
    using std::chrono::milliseconds;
    return terminal ? Timing{milliseconds(3000), milliseconds(1000)}
                    : Timing{milliseconds(60000), milliseconds(60000)};
}

RunProgress::RunProgress(Print print, bool terminal, std::function<RunMetrics()> snapshot,
                         Timing timing)
    : m_print(std::move(print)),
      m_terminal(terminal),
      m_snapshot(std::move(snapshot)),
      m_timing(timing),
      m_start(std::chrono::steady_clock::now()) {
    m_thread = std::thread([this] { Loop(); });
}

RunProgress::~RunProgress() {
    Stop();
}

void RunProgress::Loop() {
    std::unique_lock<std::mutex> hold(m_lock);
    auto next = m_start + m_timing.firstAfter;
    while (!m_wake.wait_until(hold, next, [this] { return m_stop; })) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - m_start);
        const std::string text = ProgressText(elapsed.count(), m_snapshot());
        m_print(text, m_terminal);
        m_shown = true;
        next += m_timing.every;
    }
}

void RunProgress::Stop() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
        if (m_terminal && m_shown) {
            m_print({}, true);
        }
    }
}

}  // namespace kyr
