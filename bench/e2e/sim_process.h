#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdint>

namespace kyr::bench {

// kyr-sim as a child process on a port of the system's choosing. It is
// stopped (and waited for) when this object goes.
class SimProcess {
  public:
    // Starts the simulator with "--port 0" and the extra flags; false when it
    // did not report its port within a few seconds.
    bool Start(const QStringList& extraFlags = {});
    ~SimProcess();

    std::uint16_t Port() const { return m_port; }

  private:
    // Its output goes to a file: the simulator prints a line per request, and
    // a pipe nobody reads while a measurement blocks would stall it.
    QTemporaryFile m_output;
    QProcess m_process;
    std::uint16_t m_port = 0;
};

}  // namespace kyr::bench
