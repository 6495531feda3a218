#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "e2e/peer_process.h"

namespace kyr::bench {

// A device stand-in in a process of its own that notes, on the clock every
// process of the machine shares, when each request reached it: the Python
// keep-alive answerer of bench/peers (answers replayed after a turnaround of
// 100-200 us) or kyr-sim with time stamps. Stopped when this object goes.
class StampingPeer {
  public:
    enum class Kind { kPythonAnswerer, kSim };

    // answersDir holds login.http and answer1.http .. answer8.http for the
    // Python answerer; kyr-sim answers for itself.
    bool Start(Kind kind, const std::filesystem::path& answersDir);

    std::uint16_t Port() const { return m_peer.Port(); }
    // The moments the requests arrived, in order, once at least `connections`
    // connections have been reported closed (the Python answerer reports a
    // connection's moments when it closes); empty after timeoutMs.
    std::vector<std::int64_t> Arrivals(int connections, int timeoutMs) const;

  private:
    PeerProcess m_peer;
};

}  // namespace kyr::bench
