#pragma once

#include <QObject>

#include "console/console_state.h"
#include "console/window_controls.h"

namespace kyr {

class DeviceSocket;

// Where a running splice sweep is told that the device answered a groom request.
class SpliceContinuation {
  public:
    virtual ~SpliceContinuation() = default;
    virtual void ContinueSpliceAllIn() = 0;   // on a "G1002" answer
    virtual void ContinueSpliceAllOut() = 0;  // on a "G1003" answer
};

// Takes whatever the device sent, counts it, reads the id of the request it
// answers, keeps the session values of a login answer, lets a sweep go on,
// and shows the text in the RX pane.
class Intake : public QObject {
    Q_OBJECT
  public:
    Intake(DeviceSocket& ws, const WindowControls& controls, ConsoleState& state, QObject* parent);

    void SetSpliceContinuation(SpliceContinuation* continuation) { m_splice = continuation; }
    void OnDataArrival();

  private:
    DeviceSocket& m_ws;
    const WindowControls& m_controls;
    ConsoleState& m_state;
    SpliceContinuation* m_splice = nullptr;
};

}  // namespace kyr
