#pragma once

#include <QObject>

#include "console/control_groups.h"

namespace kyr {

class DeviceSocket;

// Opening and closing the one connection to the device, the status poll
// (run by the window's 500 ms timer) that shows the link and keeps the
// connected flag, and the report of socket failures.
class DeviceLink : public QObject {
    Q_OBJECT
  public:
    // connected: the link flag this poll keeps for the rest of the console.
    DeviceLink(DeviceSocket& socket, DeviceAddressBoxes address, LinkStatusControls status,
               bool& connected, QWidget* window);

    void OnConnectClicked();
    void OnCloseClicked();
    // The window closes: a connection still open ends with a "closed" event.
    void OnWindowClosing();
    void OnStatusTick();
    void OnSocketError(int number, const QString& description);

  private:
    DeviceSocket& m_socket;
    DeviceAddressBoxes m_address;
    LinkStatusControls m_status;
    bool& m_connected;
    QWidget* m_window;
};

}  // namespace kyr
