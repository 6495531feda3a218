#include "console_driver.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "console/pane_text.h"

namespace kyr::test {

ConsoleDriver::ConsoleDriver(std::filesystem::path settingsPath)
    : m_window(std::make_unique<MainWindow>(std::move(settingsPath))) {
    m_window->show();
}

ConsoleDriver::~ConsoleDriver() = default;

QString ConsoleDriver::noteStatus(QStringList& shown) const {
    const QString now = text(QStringLiteral("lblStat"));
    if (shown.isEmpty() || shown.last() != now) {
        shown.append(now);
    }
    return now;
}

QString ConsoleDriver::text(const QString& name) const {
    if (auto* box = find<QLineEdit>(name)) {
        return box->text();
    }
    if (auto* label = find<QLabel>(name)) {
        return label->text();
    }
    if (auto* pane = find<QPlainTextEdit>(name)) {
        return PaneText(pane);
    }
    return {};
}

void ConsoleDriver::setText(const QString& name, const QString& text) {
    find<QLineEdit>(name)->setText(text);
}

void ConsoleDriver::click(const QString& name) {
    find<QPushButton>(name)->click();
}

void ConsoleDriver::select(const QString& name, int index) {
    find<QComboBox>(name)->setCurrentIndex(index);
}

bool ConsoleDriver::connectTo(quint16 port) {
    setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    setText(QStringLiteral("txtPort"), QString::number(port));
    click(QStringLiteral("cmdConnect"));
    return QTest::qWaitFor(
        [this] { return text(QStringLiteral("lblStat")) == QStringLiteral("Connected"); }, 5000);
}

bool ConsoleDriver::waitForStatusPolls(int count) {
    auto* timer = m_window->findChild<QTimer*>(QStringLiteral("timeStat"));
    if (timer == nullptr) {
        return false;
    }
    // Connected after the window's own handler, so each count is a finished poll.
    QSignalSpy polls(timer, &QTimer::timeout);
    return QTest::qWaitFor([&] { return polls.count() >= count; }, 5000 + 1000 * count);
}

std::filesystem::path TemporarySettingsPath() {
    static QTemporaryDir dir;
    static int counter = 0;
    const QString name = QStringLiteral("case%1").arg(++counter);
    const QString folder = dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return std::filesystem::path((folder + QStringLiteral("/TestApp.ini")).toStdU16String());
}

std::filesystem::path SettingsFileWith(const std::string& bytes) {
    const auto path = TemporarySettingsPath();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::filesystem::path EightDistinctServices(const std::string& namePrefix) {
    std::string file;
    for (int n = 1; n <= 8; ++n) {
        const std::string i = std::to_string(n);
        file += "[Service_" + i + "]\r\nService_Name=" + namePrefix + i + "\r\nInput_Line_ID=1/" +
                i + "i\r\nOutput_Line_ID=1/" + i + "o\r\nOutput_Pgm_ID=" + i + "\r\n";
    }
    return SettingsFileWith(file);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace kyr::test
