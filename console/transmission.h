#pragma once

#include <string>

#include "console/console_state.h"
#include "console/window_controls.h"

namespace kyr {

class DeviceSocket;

// The last step of every request: frame the body as an HTTP POST, show it in
// the TX pane with its byte count, and send it while the link is up.
class Transmitter {
  public:
    Transmitter(DeviceSocket& ws, const WindowControls& controls, const ConsoleState& state);

    // shownBody is the body as the TX pane shows it (a login's password masked).
    void TransmitRequest(const std::string& body, const std::string& shownBody);
    void TransmitRequest(const std::string& body) { TransmitRequest(body, body); }

    // The send gate: only while the last status poll saw the link connected.
    void SendToDevice(const std::string& framed);

  private:
    DeviceSocket& m_ws;
    const WindowControls& m_controls;
    const ConsoleState& m_state;
};

}  // namespace kyr
