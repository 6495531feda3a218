#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "console/main_window.h"

class QPlainTextEdit;

namespace kyr::bench {

// One arrival as the console handled it: the moment its handling ended and
// the byte count that the console showed for it.
struct Arrival {
    std::int64_t handledAtNs;
    qsizetype bytes;
};

// The real console window, driven in this process as an operator would drive
// it: controls are found by their names, clicked and set. Every arrival is
// noted right after the console's own handler for it has run.
class ConsoleHandle : public QObject {
  public:
    explicit ConsoleHandle(const std::filesystem::path& settingsPath);
    ~ConsoleHandle() override;

    MainWindow& Window() { return *m_window; }
    QPlainTextEdit* RxPane() const;

    // Connect to 127.0.0.1:port; true once a status poll shows "Connected".
    bool ConnectTo(std::uint16_t port);
    // Login, and wait until the answer (at least `bytes` of it) has arrived.
    bool LogIn(qsizetype bytes = 1, int timeoutMs = 5000);
    // Every row: source service i + 1 onto destination service 8 - i.
    void SelectAllRows();
    // "Send Splice All In"; waits for the eight answers. The click's moment is noted.
    bool SweepAllRows(int timeoutMs = 5000);

    std::int64_t LastClickAtNs() const { return m_clickAtNs; }
    const std::vector<Arrival>& Arrivals() const { return m_arrivals; }
    void ClearArrivals() { m_arrivals.clear(); }
    qsizetype BytesSince(std::size_t firstArrival) const;
    // Runs inside the handling of every arrival, right after it is noted.
    void SetArrivalHook(std::function<void()> hook) { m_hook = std::move(hook); }

  private:
    void Click(const QString& name);
    void NoteArrival();
    void CloseStrayMessageBox();

    std::unique_ptr<MainWindow> m_window;
    std::vector<Arrival> m_arrivals;
    std::int64_t m_clickAtNs = 0;
    std::function<void()> m_hook;
    QTimer m_boxGuard;
};

// Writes an eight-service TestApp.ini into folder and returns its path.
std::filesystem::path WriteEightServiceSettings(const std::filesystem::path& folder);

}  // namespace kyr::bench
