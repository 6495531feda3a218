#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>

#include "console/console_state.h"
#include "console/window_controls.h"

class QTimer;

namespace kyr {

class DeviceLink;
class Intake;
class RequestSenders;
class ServicePanel;
class SpliceSweeps;
class Transmitter;
class DeviceSocket;
class ExchangesAccess;
class SessionRecorder;

// frmMain, the console's one window. It builds its controls, runs the
// startup sequence and connects each control's event to its handler.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    // settingsPath: TestApp.ini beside the executable; tests may pass another file.
    explicit MainWindow(std::filesystem::path settingsPath, QWidget* parent = nullptr);
    ~MainWindow() override;

    const ConsoleState& State() const { return m_state; }
    const WindowControls& Controls() const { return m_controls; }
    // The session kept for the Exchanges window and --record.
    SessionRecorder& Recorder() const { return *m_recorder; }
    ExchangesAccess& Exchanges() const { return *m_exchanges; }

    // TestApp.ini beside the executable, or in the user's configuration folder
    // when an installed copy cannot write its own folder (made ready there).
    static std::filesystem::path DefaultSettingsPath();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Load();
    void ConnectEvents();

    ConsoleState m_state;
    WindowControls m_controls;
    DeviceSocket* m_socket;
    QTimer* m_statusTimer;
    std::unique_ptr<Transmitter> m_transmitter;
    std::unique_ptr<RequestSenders> m_senders;
    std::unique_ptr<SpliceSweeps> m_sweeps;
    std::unique_ptr<ServicePanel> m_panel;
    DeviceLink* m_link;
    Intake* m_intake;
    SessionRecorder* m_recorder;
    ExchangesAccess* m_exchanges;
};

}  // namespace kyr
