#pragma once

#include <functional>
#include <optional>
#include <string>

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

    // Told, when a row's splice was refused, which row it was and why: the
    // message box keeps the words it was designed with, which name no row.
    using RefusalNote = std::function<void(const std::string& text)>;
    void SetRefusalNote(RefusalNote note) { m_refusalNote = std::move(note); }

  private:
    SpliceRows ReadRows() const;
    void Send(const std::optional<GroomCall>& call);

    SpliceSelectors m_rows;
    SweepCursor& m_cursor;
    RequestSenders& m_senders;
    QWidget* m_window;
    RefusalNote m_refusalNote;
};

// "input refused: splice row 3 (source service 2, destination service 5):
// MESSAGE", the row counted from 1 as on the screen.
std::string SpliceRefusalText(int row, const GroomCall& call, const std::string& message);

}  // namespace kyr
