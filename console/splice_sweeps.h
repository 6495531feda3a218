#pragma once

#include <optional>

#include "console/control_groups.h"
#include "splice/sweep_cursor.h"

class QWidget;

namespace kyr {

class RequestSenders;

// "Send Splice All In" and "Send Splice All Out": the first qualifying row
// goes out on the click, each groom answer sends the next one.
class SpliceSweeps {
  public:
    SpliceSweeps(SpliceSelectors rows, SweepCursor& cursor, RequestSenders& senders,
                 QWidget* window);

    void SendSpliceAllIn();
    void SendSpliceAllOut();
    void ContinueSpliceAllIn();   // the device answered an All In groom
    void ContinueSpliceAllOut();  // the device answered an All Out groom

  private:
    SpliceRows ReadRows() const;
    void Send(const std::optional<GroomCall>& call);

    SpliceSelectors m_rows;
    SweepCursor& m_cursor;
    RequestSenders& m_senders;
    QWidget* m_window;
};

}  // namespace kyr
