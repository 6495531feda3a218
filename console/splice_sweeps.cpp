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
    Send(m_cursor.ContinueAllIn(ReadRows()));
}

void SpliceSweeps::ContinueSpliceAllOut() {
    Send(m_cursor.ContinueAllOut(ReadRows()));
}

}  // namespace kyr
