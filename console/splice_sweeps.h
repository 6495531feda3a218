#pragma once

#include "console/console_state.h"
#include "console/intake.h"
#include "console/window_controls.h"

class QWidget;

namespace kyr {

class RequestSenders;

// "Send Splice All In" and "Send Splice All Out": the first qualifying row
// goes out on the click, each groom answer sends the next one.
class SpliceSweeps : public SpliceContinuation {
  public:
    SpliceSweeps(const WindowControls& controls, ConsoleState& state, RequestSenders& senders,
                 QWidget* window);

    void SendSpliceAllIn();
    void SendSpliceAllOut();
    void ContinueSpliceAllIn() override;
    void ContinueSpliceAllOut() override;

  private:
    SpliceRows ReadRows() const;
    void Send(const std::optional<GroomCall>& call);

    const WindowControls& m_controls;
    ConsoleState& m_state;
    RequestSenders& m_senders;
    QWidget* m_window;
};

}  // namespace kyr
