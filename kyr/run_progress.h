#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "metrics/run_metrics.h"

namespace kyr {

// "0:01:23 elapsed, 16600 exchanges, 200.0/s, 0 errors, p99 1.234 ms"
std::string ProgressText(std::int64_t elapsedMicros, const RunMetrics& metrics);

// A long run's progress. On a terminal: one status line, rewritten in place
// every second once the run has gone a few seconds. Anywhere else (a pipe, a
// CI log): a plain line a minute, so logs stay short.
class RunProgress {
  public:
    struct Timing {
        std::chrono::milliseconds firstAfter;
        std::chrono::milliseconds every;
    };
    static Timing TimingFor(bool terminal);

    // `print(text, inPlace)`: on a terminal the status line to rewrite in
    // place (empty: clear it), elsewhere a whole line.
    using Print = std::function<void(const std::string& text, bool inPlace)>;
    RunProgress(Print print, bool terminal, std::function<RunMetrics()> snapshot, Timing timing);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Stops; on a terminal the status line is cleared, for the summary.
    void Stop();

  private:
    void Loop();

    Print m_print;
    bool m_terminal;
    std::function<RunMetrics()> m_snapshot;
    Timing m_timing;
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_shown = false;
    std::thread m_thread;
};

}  // namespace kyr
