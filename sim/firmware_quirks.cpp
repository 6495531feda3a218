#include "sim/firmware_quirks.h"

namespace kyr::sim {
namespace {

bool isOk(const std::optional<AnswerXml>& answer) {
    return answer && answer->start.contains("status=\"ok\"");
}

}  // namespace

std::optional<AnswerXml> FirmwareQuirks::answer(Kind kind, const QString& id, const QString& sid,
                                                DeviceState& state, const Route& route) {
    std::optional<AnswerXml> answer;
    if (kind == Kind::Logout && m_options.logoutKeptDuringSweep && m_previousWasGroom &&
        state.session(sid)) {
        state.note(QStringLiteral("logout answered but session %1 kept: a sweep was under way "
                                  "(--logout-kept-during-sweep)")
                       .arg(sid));
        answer = okAnswer(id);
    } else {
        answer = route();
    }
    if (kind == Kind::Groom && m_options.forgetSessionAfterGrooms > 0 && isOk(answer) &&
        ++m_grooms[sid] >= m_options.forgetSessionAfterGrooms) {
        m_grooms.remove(sid);
        state.note(QStringLiteral("session %1 forgotten after %2 grooms (--forget-session-after)")
                       .arg(sid)
                       .arg(m_options.forgetSessionAfterGrooms));
        state.closeSession(sid);
    }
    if (kind == Kind::MuxUpdate && m_options.muxEchoesPreviousId && isOk(answer) &&
        !m_previousId.isEmpty()) {
        answer = okAnswer(m_previousId);
    }
    m_previousId = id;
    m_previousWasGroom = kind == Kind::Groom;
    return answer;
}

}  // namespace kyr::sim
