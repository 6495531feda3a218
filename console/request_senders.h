#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/control_groups.h"
#include "link/session_values.h"

class QWidget;

namespace kyr {

class Transmitter;

// The request builders of the window: each reads the controls it needs at
// the moment of the click, builds the body and hands it to the transmitter.
class RequestSenders {
  public:
    RequestSenders(RequestInputs inputs, const SessionValues& session, Transmitter& transmitter,
                   QWidget* window);

    void SendLoginRequest();
    void SendLogoutRequest();
    void SendOutputMuxUpdate(std::int16_t index);
    // One splice; reads the service tabs' boxes as they are now, not the table.
    // The message shown when it was refused (nothing went out).
    std::optional<std::string> SendGroomRequest(int sourceService, int destService, bool allOut);

  private:
    std::int16_t FirmwareIndex() const;
    // Shows the message, when there is one, as an input error; whether it did.
    bool Refused(std::optional<std::string_view> message) const;

    RequestInputs m_inputs;
    const SessionValues& m_session;
    Transmitter& m_transmitter;
    QWidget* m_window;
};

}  // namespace kyr
