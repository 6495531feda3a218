#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "sim/answer_xml.h"
#include "sim/device_state.h"

namespace kyr::sim {

// Faults a real firmware could have and a hand-written test plan is unlikely
// to meet, each off unless its flag asks for it. They exist so that a tool
// that looks for faults by itself (kyr explore) can be shown to find them.
struct QuirkOptions {
    int forgetSessionAfterGrooms = 0;    // a session is forgotten after this many grooms; 0 never
    bool muxEchoesPreviousId = false;    // an ok mux answer carries the previous request's id
    bool logoutKeptDuringSweep = false;  // a logout right after a groom leaves the session open

    bool any() const {
        return forgetSessionAfterGrooms > 0 || muxEchoesPreviousId || logoutKeptDuringSweep;
    }
};

// What the quirks remember between requests (of all connections, as the
// device's state is shared).
class FirmwareQuirks {
  public:
    enum class Kind { Login, Logout, Groom, MuxUpdate, Other };
    using Route = std::function<std::optional<AnswerXml>()>;

    explicit FirmwareQuirks(QuirkOptions options) : m_options(options) {}

    // The answer to a request of `kind` with `id` in session `sid`: the
    // regular one from `route`, bent by the quirks that are on.
    std::optional<AnswerXml> answer(Kind kind, const QString& id, const QString& sid,
                                    DeviceState& state, const Route& route);

  private:
    QuirkOptions m_options;
    QHash<QString, int> m_grooms;  // ok grooms by session id
    QString m_previousId;
    bool m_previousWasGroom = false;
};

}  // namespace kyr::sim
