#pragma once

#include <QObject>
#include <QTimer>

#include "console/console_state.h"
#include "console/window_controls.h"

namespace kyr {

class DeviceSocket;

// Opening and closing the one connection to the device, the 500 ms status
// poll that shows the link and keeps the connected flag, and the report of
// socket failures.
class DeviceLink : public QObject {
    Q_OBJECT
  public:
    DeviceLink(DeviceSocket& ws, const WindowControls& controls, ConsoleState& state,
               QWidget* window);

    void OnConnectClicked();
    void OnCloseClicked();
    void OnStatusTick();
    void OnSocketError(int number, const QString& description);

  private:
    DeviceSocket& m_ws;
    const WindowControls& m_controls;
    ConsoleState& m_state;
    QWidget* m_window;
    QTimer* m_timeStat;
};

}  // namespace kyr
