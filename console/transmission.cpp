#include "console/transmission.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "console/accessible_values.h"
#include "console/device_socket.h"
#include "console/pane_text.h"
#include "link/http_frame.h"
#include "text/text_rules.h"

namespace kyr {

Transmitter::Transmitter(DeviceSocket& socket, DeviceAddressBoxes address, PaneControls tx,
                         const bool& connected)
    : m_socket(socket), m_address(address), m_tx(tx), m_connected(connected) {}

void Transmitter::TransmitRequest(const std::string& body, const std::string& shownBody) {
    const std::string host = TrimSpaces(m_address.ip->text().toStdString());
    const std::string port = m_address.port->text().toStdString();
    const std::string framed = FrameHttpRequest(host, port, body);
    // The wire before the pane: the device works on the request while the
    // pane is laid out. Nothing else runs in between, so no one sees the order.
    SendToDevice(framed);
    SetPaneText(m_tx.pane, QString::fromStdString(FrameHttpRequest(host, port, shownBody)));
    ShowByteCount(m_tx.byteCount, static_cast<qsizetype>(framed.size()));
}

void Transmitter::SendToDevice(const std::string& framed) {
    if (!m_connected) {
        return;
    }
    // A socket that closed since the last poll refuses the bytes; the next
    // poll shows the closed link.
    m_socket.SendData(QByteArray(framed.data(), static_cast<qsizetype>(framed.size())));
}

}  // namespace kyr
