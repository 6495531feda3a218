#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kyr {

// Writes `text()` to a file now and then during a run, and once more at its
// end: each time the whole file or nothing (written aside, then renamed), so
// a scraper or a person never reads half of it.
class MetricsFile {
  public:
    MetricsFile(QString path, std::function<std::string()> text,
                std::chrono::milliseconds interval = std::chrono::seconds(10));
    ~MetricsFile();
    MetricsFile(const MetricsFile&) = delete;
    MetricsFile& operator=(const MetricsFile&) = delete;

    // Stops the rewriting and writes the final file; empty, else why it failed.
    QString Finish();

    // One atomic write; empty, else why it failed.
    static QString Write(const QString& path, const std::string& text);

  private:
    void Loop();

    QString m_path;
    std::function<std::string()> m_text;
    std::chrono::milliseconds m_interval;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread;
};

}  // namespace kyr
