#include "console/device_link.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/accessible_values.h"
#include "console/device_socket.h"
#include "console/message_box.h"
#include "console/qt_text.h"
#include "link/link_status.h"
#include "text/numeric_text.h"
#include "text/text_rules.h"

namespace kyr {

DeviceLink::DeviceLink(DeviceSocket& socket, DeviceAddressBoxes address, LinkStatusControls status,
                       bool& connected, QWidget* window)
    : QObject(window),
      m_socket(socket),
      m_address(address),
      m_status(status),
      m_connected(connected),
      m_window(window) {}

void DeviceLink::OnConnectClicked() {
    m_socket.Close();
    m_socket.SetRemoteHost(QString::fromStdString(TrimSpaces(m_address.ip->text().toStdString())));
    m_socket.SetRemotePort(PortNumberFromText(m_address.port->text().toStdString()));
    m_socket.Connect();
}

void DeviceLink::OnCloseClicked() {
    m_socket.Close();
}

void DeviceLink::OnWindowClosing() {
    m_socket.Close();
}

void DeviceLink::OnStatusTick() {
    const auto status = StatusForSocketState(m_socket.State());
    if (status) {
        m_connected = status->connected;
        if (status->closeSocket) {
            m_socket.Close();
        }
    }
    ShowLinkStatus(m_status.statusText, status ? ToQString(status->text) : QString());
    m_status.connectButton->setEnabled(!m_connected);
    m_status.closeButton->setEnabled(m_connected);
}

void DeviceLink::OnSocketError(int number, const QString& description) {
    const std::string prompt = TcpErrorPrompt(description.toStdString(), number);
    ShowMessageBox(m_window, QMessageBox::Critical, QStringLiteral("TCP ERROR"),
                   QString::fromStdString(prompt));
}

}  // namespace kyr
