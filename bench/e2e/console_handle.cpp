#include "e2e/console_handle.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "config/service_table.h"
#include "console/device_socket.h"
#include "core/sample_data.h"
#include "e2e/clock.h"
#include "e2e/event_wait.h"
#include "e2e/report.h"

namespace kyr::bench {
namespace {

constexpr int kRows = 8;

template <typename W>
W* Find(MainWindow& window, const QString& name) {
    return window.findChild<W*>(name);
}

}  // namespace

ConsoleHandle::ConsoleHandle(const std::filesystem::path& settingsPath)
    : m_window(std::make_unique<MainWindow>(settingsPath)) {
    // Connected after the console's own intake, so this runs once it is done.
    auto* ws = m_window->findChild<DeviceSocket*>(QStringLiteral("ws"));
    connect(ws, &DeviceSocket::DataArrival, this, &ConsoleHandle::NoteArrival);
    // A message box would hold every wait below until its timeout; none is
    // expected, so one that opens is reported and closed.
    m_boxGuard.setInterval(250);
    connect(&m_boxGuard, &QTimer::timeout, this, &ConsoleHandle::CloseStrayMessageBox);
    m_boxGuard.start();
    m_window->show();
}

void ConsoleHandle::CloseStrayMessageBox() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Progress("unexpected message box: " + box->text().toStdString());
        box->done(QMessageBox::Ok);
    }
}

ConsoleHandle::~ConsoleHandle() = default;

QPlainTextEdit* ConsoleHandle::RxPane() const {
    return m_window->findChild<QPlainTextEdit*>(QStringLiteral("txtRx"));
}

void ConsoleHandle::NoteArrival() {
    const auto* count = Find<QLabel>(*m_window, QStringLiteral("lblRXBytes"));
    m_arrivals.push_back({NowNs(), count->text().toLongLong()});
    if (m_hook) {
        m_hook();
    }
    Nudge();
}

void ConsoleHandle::Click(const QString& name) {
    auto* button = Find<QPushButton>(*m_window, name);
    m_clickAtNs = NowNs();
    button->click();
}

bool ConsoleHandle::ConnectTo(std::uint16_t port) {
    Find<QLineEdit>(*m_window, QStringLiteral("txtIP"))->setText(QStringLiteral("127.0.0.1"));
    Find<QLineEdit>(*m_window, QStringLiteral("txtPort"))->setText(QString::number(port));
    Click(QStringLiteral("cmdConnect"));
    const auto* status = Find<QLabel>(*m_window, QStringLiteral("lblStat"));
    // The status poll runs every 500 ms, so this takes up to half a second.
    return WaitUntil([status] { return status->text() == QStringLiteral("Connected"); }, 3000);
}

qsizetype ConsoleHandle::BytesSince(std::size_t firstArrival) const {
    qsizetype total = 0;
    for (std::size_t i = firstArrival; i < m_arrivals.size(); ++i) {
        total += m_arrivals[i].bytes;
    }
    return total;
}

bool ConsoleHandle::LogIn(qsizetype bytes, int timeoutMs) {
    const std::size_t first = m_arrivals.size();
    Click(QStringLiteral("cmdLogIn"));
    return WaitUntil([&] { return BytesSince(first) >= bytes; }, timeoutMs);
}

void ConsoleHandle::SelectAllRows() {
    for (int i = 0; i < kRows; ++i) {
        Find<QComboBox>(*m_window, QStringLiteral("cmbSrc_%1").arg(i))->setCurrentIndex(i + 1);
        Find<QComboBox>(*m_window, QStringLiteral("cmbDes_%1").arg(i))->setCurrentIndex(kRows - i);
    }
}

bool ConsoleHandle::SweepAllRows(int timeoutMs) {
    const std::size_t first = m_arrivals.size();
    Click(QStringLiteral("cmbSplice"));
    return WaitUntil([&] { return m_arrivals.size() >= first + kRows; }, timeoutMs);
}

std::filesystem::path WriteEightServiceSettings(const std::filesystem::path& folder) {
    const auto path = folder / "TestApp.ini";
    SaveServices(path, SampleServices());
    return path;
}

}  // namespace kyr::bench
