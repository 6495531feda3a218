#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

    // Told of each row a sweep sends and of the sweep's end (allOut: which
    // sweep), in words for assistive technology: "Row 3 sent: source service
    // 2, destination service 5", "Finished: every selected row sent".
    using ProgressNote = std::function<void(bool allOut, const std::string& text)>;
    void SetProgressNote(ProgressNote note) { m_progressNote = std::move(note); }

  private:
    SpliceRows ReadRows() const;
    void Send(const std::optional<GroomCall>& call);
    // A continuation found no further row: the sweep that was under way ended.
    void NoteEnd(std::int16_t rowBefore, const std::optional<GroomCall>& call, bool allOut);

    SpliceSelectors m_rows;
    SweepCursor& m_cursor;
    RequestSenders& m_senders;
    QWidget* m_window;
    RefusalNote m_refusalNote;
    ProgressNote m_progressNote;
};

// "input refused: splice row 3 (source service 2, destination service 5):
// MESSAGE", the row counted from 1 as on the screen.
std::string SpliceRefusalText(int row, const GroomCall& call, const std::string& message);

// "Row 3 sent: source service 2, destination service 5", the row counted from 1.
std::string SpliceProgressText(int row, const GroomCall& call);
inline constexpr std::string_view kSweepFinished = "Finished: every selected row sent";

}  // namespace kyr
