#pragma once

#include <cstdint>
#include <string>

namespace kyr {

// What one request brought back: a whole answer, or why there is none.
struct LinkAnswer {
    bool ok = false;
    std::string answer;       // the whole answer, head and body, as received
    std::string failure;      // timeout, closed, not HTTP, not connected ...
    std::int64_t micros = 0;  // from the first byte written to the last byte read
};

// The connection to one device, as a plan uses it. The runner knows nothing
// of sockets; the program gives it a real one, the tests a fake.
class PlanLink {
  public:
    virtual ~PlanLink() = default;
    // Empty when connected, else why not.
    virtual std::string Open() = 0;
    virtual void Close() = 0;
    // Writes the framed request and reads one whole answer, within the run's timeout.
    virtual LinkAnswer Exchange(const std::string& framed) = 0;
    virtual void Pause(int milliseconds) = 0;
    // From now on, write each request in this many pieces, a few
    // milliseconds apart (1: whole), as a slow or fragmenting network would.
    virtual void WriteInPieces(int pieces) { (void)pieces; }
};

}  // namespace kyr
