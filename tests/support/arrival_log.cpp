#include "arrival_log.h"

#include "console/device_socket.h"

namespace kyr::test {

ArrivalLog::ArrivalLog(ConsoleDriver& console) : m_console(console) {
    auto* ws = console.window().findChild<kyr::DeviceSocket*>(QStringLiteral("ws"));
    QObject::connect(ws, &kyr::DeviceSocket::DataArrival, &m_context, [this] { Take(); });
}

void ArrivalLog::Take() {
    m_lastCount = m_console.text(QStringLiteral("lblRXBytes")).toLongLong();
    m_lastText = m_console.text(QStringLiteral("txtRx"));
    if (m_keepTexts) {
        m_texts.append(m_lastText);
    }
    m_bytes += m_lastCount;
    ++m_count;
}

}  // namespace kyr::test
