#include "console/intake.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "console/accessible_values.h"
#include "console/device_socket.h"
#include "console/pane_text.h"
#include "link/intake_rules.h"
#include "link/rx_text.h"

namespace kyr {

Intake::Intake(DeviceSocket& socket, PaneControls rx, SessionValues& session, QObject* parent)
    : QObject(parent), m_socket(socket), m_rx(rx), m_session(session) {}

void Intake::OnDataArrival() {
    const QByteArray data = m_socket.GetData();
    const std::string_view received(data.constData(), static_cast<std::size_t>(data.size()));
    ShowByteCount(m_rx.byteCount, data.size());

    switch (ClassifyResponseId(ResponseIdOf(received))) {
        case AnswerKind::Login:
            ApplyLoginAnswer(received, m_session);
            break;
        case AnswerKind::GroomAllIn:
            emit GroomAllInAnswered();
            break;
        case AnswerKind::GroomAllOut:
            emit GroomAllOutAnswered();
            break;
        case AnswerKind::Other:
            break;
    }
    // At once, not paced like the TX pane: in a sweep every row gets the same
    // answer, which is not laid out again, so only an answer that differs costs
    // a layout; and the pane shows the last arrival as soon as it is handled.
    SetPaneTextNow(m_rx.pane, QString::fromStdString(DisplayTextForBytes(received)));
}

}  // namespace kyr
