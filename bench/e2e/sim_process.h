#pragma once

#include <QStringList>
#include <cstdint>

#include "e2e/peer_process.h"

namespace kyr::bench {

// kyr-sim as a child process on a port of the system's choosing. It is
// stopped (and waited for) when this object goes.
class SimProcess {
  public:
    // Starts the simulator with "--port 0" and the extra flags; false when it
    // did not report its port within a few seconds.
    bool Start(const QStringList& extraFlags = {});

    std::uint16_t Port() const { return m_peer.Port(); }
    qint64 Pid() const { return m_peer.Pid(); }

  private:
    PeerProcess m_peer;
};

}  // namespace kyr::bench
