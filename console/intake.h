#pragma once

#include <QObject>

#include "console/control_groups.h"
#include "link/session_values.h"

namespace kyr {

class DeviceSocket;

// Takes whatever the device sent, counts it, reads the id of the request it
// answers, keeps the session values of a login answer, lets a sweep go on,
// and shows the text in the RX pane. A groom answer is announced, so that a
// running sweep can go on without the intake knowing of sweeps.
class Intake : public QObject {
    Q_OBJECT
  public:
    Intake(DeviceSocket& socket, PaneControls rx, SessionValues& session, QObject* parent);

    void OnDataArrival();

  signals:
    void GroomAllInAnswered();   // a "G1002" answer
    void GroomAllOutAnswered();  // a "G1003" answer

  private:
    DeviceSocket& m_socket;
    PaneControls m_rx;
    SessionValues& m_session;
};

}  // namespace kyr
