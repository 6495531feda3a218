#include "console/splice_sweeps.h"

#include <QComboBox>

#include "console/message_box.h"
#include "console/qt_text.h"
#include "console/request_senders.h"

namespace kyr {
SpliceSweeps::SpliceSweeps(const WindowControls& controls, ConsoleState& state,
                           RequestSenders& senders, QWidget* window)
    : m_controls(controls), m_state(state), m_senders(senders), m_window(window) {}

SpliceRows SpliceSweeps::ReadRows() const {
    // The selectors are read at every step: a change during a sweep counts
    // from the next answer on.
    SpliceRows rows{};
    for (int r = 0; r < kServiceCount; ++r) {
        rows[r] =
            SpliceRow{m_controls.cmbSrc[r]->currentIndex(), m_controls.cmbDes[r]->currentIndex()};
    }
    return rows;
}

void SpliceSweeps::Send(const std::optional<GroomCall>& call) {
    if (call) {
        m_senders.SendGroomRequest(call->sourceService, call->destService, call->allOut);
    }
}

void SpliceSweeps::SendSpliceAllIn() {
    const auto call = m_state.mSweepRow.StartAllIn(ReadRows());
    if (!call) {
        ShowInputError(m_window, ToQString(kNoSourceAndDestination));
        return;
    }
    Send(call);
}

void SpliceSweeps::SendSpliceAllOut() {
    const auto call = m_state.mSweepRow.StartAllOut(ReadRows());
    if (!call) {
        ShowInputError(m_window, ToQString(kNoDestination));
        return;
    }
    Send(call);
}

void SpliceSweeps::ContinueSpliceAllIn() {
    Send(m_state.mSweepRow.ContinueAllIn(ReadRows()));
}

void SpliceSweeps::ContinueSpliceAllOut() {
    Send(m_state.mSweepRow.ContinueAllOut(ReadRows()));
}

}  // namespace kyr
