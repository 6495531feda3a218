#include "console/intake.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "console/device_socket.h"
#include "console/pane_text.h"
#include "link/intake_rules.h"
#include "link/rx_text.h"

namespace kyr {

Intake::Intake(DeviceSocket& ws, const WindowControls& controls, ConsoleState& state,
               QObject* parent)
    : QObject(parent), m_ws(ws), m_controls(controls), m_state(state) {}

void Intake::OnDataArrival() {
    const QByteArray data = m_ws.GetData();
    const std::string_view received(data.constData(), static_cast<std::size_t>(data.size()));
    m_controls.lblRXBytes->setText(QString::number(data.size()));

    switch (ClassifyResponseId(ResponseIdOf(received))) {
        case AnswerKind::Login:
            ApplyLoginAnswer(received, m_state.session);
            break;
        case AnswerKind::GroomAllIn:
            if (m_splice != nullptr) {
                m_splice->ContinueSpliceAllIn();
            }
            break;
        case AnswerKind::GroomAllOut:
            if (m_splice != nullptr) {
                m_splice->ContinueSpliceAllOut();
            }
            break;
        case AnswerKind::Other:
            break;
    }
    SetPaneText(m_controls.txtRx, QString::fromStdString(DisplayTextForBytes(received)));
}

}  // namespace kyr
