#pragma once

#include <string>

#include "console/control_groups.h"

namespace kyr {

class DeviceSocket;

// The last step of every request: frame the body as an HTTP POST, show it in
// the TX pane with its byte count, and send it while the link is up.
class Transmitter {
  public:
    // connected: the link flag that the status poll keeps.
    Transmitter(DeviceSocket& socket, DeviceAddressBoxes address, PaneControls tx,
                const bool& connected);

    // shownBody is the body as the TX pane shows it (a login's password masked).
    void TransmitRequest(const std::string& body, const std::string& shownBody);
    void TransmitRequest(const std::string& body) { TransmitRequest(body, body); }

    // The send gate: only while the last status poll saw the link connected.
    void SendToDevice(const std::string& framed);

  private:
    DeviceSocket& m_socket;
    DeviceAddressBoxes m_address;
    PaneControls m_tx;
    const bool& m_connected;
};

}  // namespace kyr
