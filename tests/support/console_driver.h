#pragma once

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "console/main_window.h"

class QWidget;

namespace kyr::test {

// A console window under test, with its controls found by objectName as a
// user-level tool would find them.
class ConsoleDriver {
  public:
    explicit ConsoleDriver(std::filesystem::path settingsPath);
    ~ConsoleDriver();

    MainWindow& window() { return *m_window; }
    template <typename W>
    W* find(const QString& name) const {
        return m_window->findChild<W*>(name);
    }
    QString text(const QString& name) const;  // a QLineEdit, QLabel or pane's text
    void setText(const QString& name, const QString& text);
    void click(const QString& name);
    void select(const QString& name, int index);
    // Connects to 127.0.0.1:port and waits until a status poll shows "Connected".
    bool connectTo(quint16 port);
    // Waits, with the event loop running, until the status poll has run
    // `count` more times: a quiet period counted in the console's own turns
    // (arrivals read, polls run), however slow the machine, not in time.
    bool waitForStatusPolls(int count);
    // The status text (lblStat) now, added to `shown` when it differs from the
    // last text there: a QTRY_ condition built on it follows the sequence of
    // texts the status goes through.
    QString noteStatus(QStringList& shown) const;

  private:
    std::unique_ptr<MainWindow> m_window;
};

// A fresh settings path in a temporary folder that lives as long as the process.
std::filesystem::path TemporarySettingsPath();

// A fresh settings path whose file holds exactly these bytes.
std::filesystem::path SettingsFileWith(const std::string& bytes);

// A settings file of eight services with ids of their own, so each splice row
// is told apart: service n is named "<namePrefix>n", takes its input on
// line 1/ni and puts it out on line 1/no, program n.
std::filesystem::path EightDistinctServices(const std::string& namePrefix = "Service ");

// The whole file, byte for byte.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace kyr::test
