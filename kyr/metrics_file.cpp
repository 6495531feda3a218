#include "kyr/metrics_file.h"

#include <QSaveFile>

namespace kyr {

MetricsFile::MetricsFile(QString path, std::function<std::string()> text,
                         std::chrono::milliseconds interval)
    : m_path(std::move(path)), m_text(std::move(text)), m_interval(interval) {
    m_thread = std::thread([this] { Loop(); });
}

MetricsFile::~MetricsFile() {
    if (m_thread.joinable()) {
        Finish();
    }
}

QString MetricsFile::Write(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    }
    return {};
}

void MetricsFile::Loop() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_wake.wait_for(hold, m_interval, [this] { return m_stop; })) {
        hold.unlock();
        const QString error = Write(m_path, m_text());
        hold.lock();
        if (m_error.isEmpty()) {
            m_error = error;
        }
    }
}

QString MetricsFile::Finish() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const QString error = Write(m_path, m_text());
    return error.isEmpty() ? m_error : error;
}

}  // namespace kyr
