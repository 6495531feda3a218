#include "console/splice_sweeps.h"

#include <QComboBox>

#include "console/message_box.h"
#include "console/qt_text.h"
#include "console/request_senders.h"

namespace kyr {
SpliceSweeps::SpliceSweeps(SpliceSelectors rows, SweepCursor& cursor, RequestSenders& senders,
                           QWidget* window)
    : m_rows(rows), m_cursor(cursor), m_senders(senders), m_window(window) {}

SpliceRows SpliceSweeps::ReadRows() const {
    // The selectors are read at every step: a change during a sweep counts
    // from the next answer on.
    SpliceRows rows{};
    for (std::size_t r = 0; r < kServiceCount; ++r) {
        rows[r] =
            SpliceRow{m_rows.sources[r]->currentIndex(), m_rows.destinations[r]->currentIndex()};
    }
    return rows;
}

void SpliceSweeps::Send(const std::optional<GroomCall>& call) {
    if (!call) {
        return;
    }
    const auto refused =
        m_senders.SendGroomRequest(call->sourceService, call->destService, call->allOut);
    if (refused && m_refusalNote) {
        m_refusalNote(SpliceRefusalText(m_cursor.Row(), *call, *refused));
    }
    if (!refused && m_progressNote) {
        m_progressNote(call->allOut, SpliceProgressText(m_cursor.Row(), *call));
    }
}

void SpliceSweeps::NoteEnd(std::int16_t rowBefore, const std::optional<GroomCall>& call,
                           bool allOut) {
    // A groom answer with no sweep under way (the cursor at -1 or past the
    // last row) ends nothing.
    const bool wasUnderWay = rowBefore >= 0 && rowBefore < kServiceCount;
    if (!call && wasUnderWay && m_progressNote) {
        m_progressNote(allOut, std::string(kSweepFinished));
    }
}

std::string SpliceProgressText(int row, const GroomCall& call) {
    return "Row " + std::to_string(row + 1) + " sent: source service " +
           std::to_string(call.sourceService) + ", destination service " +
           std::to_string(call.destService);
}

std::string SpliceRefusalText(int row, const GroomCall& call, const std::string& message) {
    return "input refused: splice row " + std::to_string(row + 1) + " (source service " +
           std::to_string(call.sourceService) + ", destination service " +
           std::to_string(call.destService) + "): " + message;
}

void SpliceSweeps::SendSpliceAllIn() {
    const auto call = m_cursor.StartAllIn(ReadRows());
    if (!call) {
        ShowInputError(m_window, ToQString(kNoSourceAndDestination));
        return;
    }
    Send(call);
}

void SpliceSweeps::SendSpliceAllOut() {
    const auto call = m_cursor.StartAllOut(ReadRows());
    if (!call) {
        ShowInputError(m_window, ToQString(kNoDestination));
        return;
    }
    Send(call);
}

void SpliceSweeps::ContinueSpliceAllIn() {
    const std::int16_t before = m_cursor.Row();
    const auto call = m_cursor.ContinueAllIn(ReadRows());
    Send(call);
    NoteEnd(before, call, false);
}

void SpliceSweeps::ContinueSpliceAllOut() {
    const std::int16_t before = m_cursor.Row();
    const auto call = m_cursor.ContinueAllOut(ReadRows());
    Send(call);
    NoteEnd(before, call, true);
}

}  // namespace kyr
