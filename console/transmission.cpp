#include "console/transmission.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "console/device_socket.h"
#include "console/pane_text.h"
#include "link/http_frame.h"
#include "text/text_rules.h"

namespace kyr {

Transmitter::Transmitter(DeviceSocket& ws, const WindowControls& controls,
                         const ConsoleState& state)
    : m_ws(ws), m_controls(controls), m_state(state) {}

void Transmitter::TransmitRequest(const std::string& body, const std::string& shownBody) {
    const std::string host = TrimSpaces(m_controls.txtIP->text().toStdString());
    const std::string port = m_controls.txtPort->text().toStdString();
    const std::string framed = FrameHttpRequest(host, port, body);
    // The wire before the pane: the device works on the request while the
    // pane is laid out. Nothing else runs in between, so no one sees the order.
    SendToDevice(framed);
    SetPaneText(m_controls.txtTx, QString::fromStdString(FrameHttpRequest(host, port, shownBody)));
    m_controls.lblTXBytes->setText(QString::number(framed.size()));
}

void Transmitter::SendToDevice(const std::string& framed) {
    if (!m_state.gConnected) {
        return;
    }
    // A socket that closed since the last poll refuses the bytes; the next
    // poll shows the closed link.
    m_ws.SendData(QByteArray(framed.data(), static_cast<qsizetype>(framed.size())));
}

}  // namespace kyr
