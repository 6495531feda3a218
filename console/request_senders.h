#pragma once

#include <cstdint>

#include "console/console_state.h"
#include "console/window_controls.h"

class QWidget;

namespace kyr {

class Transmitter;

// The request builders of the window: each reads the controls it needs at
// the moment of the click, builds the body and hands it to the transmitter.
class RequestSenders {
  public:
    RequestSenders(const WindowControls& controls, const ConsoleState& state,
                   Transmitter& transmitter, QWidget* window);

    void SendLoginRequest();
    void SendLogoutRequest();
    void SendOutputMuxUpdate(std::int16_t index);
    // One splice; reads the service tabs' boxes as they are now, not the table.
    void SendGroomRequest(int sourceService, int destService, bool allOut);

  private:
    std::int16_t FirmwareIndex() const;

    const WindowControls& m_controls;
    const ConsoleState& m_state;
    Transmitter& m_transmitter;
    QWidget* m_window;
};

}  // namespace kyr
