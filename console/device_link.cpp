#include "console/device_link.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/device_socket.h"
#include "console/message_box.h"
#include "console/qt_text.h"
#include "link/link_status.h"
#include "text/numeric_text.h"
#include "text/text_rules.h"

namespace kyr {

DeviceLink::DeviceLink(DeviceSocket& ws, const WindowControls& controls, ConsoleState& state,
                       QWidget* window)
    : QObject(window),
      m_ws(ws),
      m_controls(controls),
      m_state(state),
      m_window(window),
      m_timeStat(new QTimer(window)) {
    m_timeStat->setObjectName(QStringLiteral("timeStat"));
    m_timeStat->setInterval(500);
    connect(m_timeStat, &QTimer::timeout, this, &DeviceLink::OnStatusTick);
    m_timeStat->start();
}

void DeviceLink::OnConnectClicked() {
    m_ws.Close();
    m_ws.SetRemoteHost(QString::fromStdString(TrimSpaces(m_controls.txtIP->text().toStdString())));
    m_ws.SetRemotePort(PortNumberFromText(m_controls.txtPort->text().toStdString()));
    m_ws.Connect();
}

void DeviceLink::OnCloseClicked() {
    m_ws.Close();
}

void DeviceLink::OnStatusTick() {
    const auto status = StatusForSocketState(m_ws.State());
    if (status) {
        m_state.gConnected = status->connected;
        if (status->closeSocket) {
            m_ws.Close();
        }
    }
    m_controls.lblStat->setText(status ? ToQString(status->text) : QString());
    m_controls.cmdConnect->setEnabled(!m_state.gConnected);
    m_controls.cmdClose->setEnabled(m_state.gConnected);
}

void DeviceLink::OnSocketError(int number, const QString& description) {
    const std::string prompt = TcpErrorPrompt(description.toStdString(), number);
    ShowMessageBox(m_window, QMessageBox::Critical, QStringLiteral("TCP ERROR"),
                   QString::fromStdString(prompt));
}

}  // namespace kyr
