#include "console/request_senders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cstddef>

#include "console/local_clock.h"
#include "console/message_box.h"
#include "console/qt_text.h"
#include "console/transmission.h"
#include "requests/groom_request.h"
#include "requests/login_request.h"
#include "requests/mux_update_request.h"
#include "requests/request_checks.h"
#include "util/to_index.h"

namespace kyr {
namespace {

std::string Text(const QLineEdit* box) {
    return box->text().toStdString();
}

// The boxes of the source and destination services (numbered from 0).
GroomIds ReadGroomIds(const ServiceTabControls& tabs, std::size_t source, std::size_t dest) {
    const std::size_t in = 3 * source;
    const std::size_t out = 3 * dest;
    GroomIds ids;
    ids.inLine = Text(tabs.inputBoxes[in]);
    ids.inMux = Text(tabs.inputBoxes[in + 1]);
    ids.inProgram = Text(tabs.inputBoxes[in + 2]);
    ids.outLine = Text(tabs.outputBoxes[out]);
    ids.outMux = Text(tabs.outputBoxes[out + 1]);
    ids.outProgram = Text(tabs.outputBoxes[out + 2]);
    ids.mirrorLine = Text(tabs.mirrorBoxes[in]);
    ids.mirrorMux = Text(tabs.mirrorBoxes[in + 1]);
    ids.mirrorProgram = Text(tabs.mirrorBoxes[in + 2]);
    ids.mirrorEnabled = tabs.mirrorChecks[source]->isChecked();
    return ids;
}

bool IsServiceNumber(int n) {
    return n >= 1 && n <= kServiceCount;
}

}  // namespace

RequestSenders::RequestSenders(RequestInputs inputs, const SessionValues& session,
                               Transmitter& transmitter, QWidget* window)
    : m_inputs(inputs), m_session(session), m_transmitter(transmitter), m_window(window) {}

std::int16_t RequestSenders::FirmwareIndex() const {
    return static_cast<std::int16_t>(m_inputs.firmware->currentIndex());
}

// A value no request can carry is named in a box and nothing is sent: the
// device would have to reject a request that is not well-formed.
bool RequestSenders::Refused(std::optional<std::string_view> message) const {
    if (message) {
        ShowInputError(m_window, ToQString(*message));
    }
    return message.has_value();
}

void RequestSenders::SendLoginRequest() {
    if (Refused(LoginValidationMessage(Text(m_inputs.user), Text(m_inputs.password)))) {
        return;
    }
    const MaskedRequest login = BuildLoginRequest(Text(m_inputs.user), Text(m_inputs.password),
                                                  FirmwareIndex(), NowLocal());
    m_transmitter.TransmitRequest(login.body, login.shown);
}

void RequestSenders::SendLogoutRequest() {
    if (Refused(SessionValidationMessage(m_session))) {
        return;
    }
    m_transmitter.TransmitRequest(BuildLogoutRequest(m_session, FirmwareIndex(), NowLocal()));
}

void RequestSenders::SendOutputMuxUpdate(std::int16_t index) {
    if (Refused(SessionValidationMessage(m_session))) {
        return;
    }
    m_transmitter.TransmitRequest(BuildOutputMuxUpdate(index, m_session, NowLocal()));
}

std::optional<std::string> RequestSenders::SendGroomRequest(int sourceService, int destService,
                                                            bool allOut) {
    if (!IsServiceNumber(sourceService) || !IsServiceNumber(destService)) {
        return std::nullopt;  // the selectors only ever give 1..8 here
    }
    const GroomIds ids =
        ReadGroomIds(*m_inputs.services, ToIndex(sourceService - 1), ToIndex(destService - 1));
    for (const auto message : {GroomValidationMessage(ids), SessionValidationMessage(m_session)}) {
        if (Refused(message)) {
            return std::string(*message);
        }
    }
    m_transmitter.TransmitRequest(
        BuildGroomRequest(ids, allOut, FirmwareIndex(), m_session, NowLocal()));
    return std::nullopt;
}

}  // namespace kyr
