#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kyr {

// Lines for an output nobody may be reading (stdout piped into a program
// that stopped reading after the first line): a thread of its own writes
// them from a bounded queue, so the caller never waits for the reader. A line
// that finds the queue full is dropped and counted, and the count is written
// as a line of its own once there is room again. SIGPIPE is ignored from the
// first printer on, and a reader that has gone (EPIPE, or any other failed
// write) ends the printing only, never the program.
class LinePrinter {
  public:
    static constexpr std::size_t kDefaultMaxQueued = 1024 * 1024;
    static constexpr int kDefaultCloseWaitMs = 2000;

    explicit LinePrinter(int descriptor, std::size_t maxQueuedBytes = kDefaultMaxQueued);
    ~LinePrinter();
    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

    // Queues the line and a line end; never waits for the output.
    void Print(std::string_view line);

    // Waits up to waitMs for the queue to be written, then ends the thread. A
    // thread still stuck in a write (nobody reads) is left to the process's
    // end rather than waited for.
    void Close(int waitMs = kDefaultCloseWaitMs);

    std::uint64_t Dropped() const;

  private:
    struct State;
    // The thread's loop; it holds the state, so a thread left behind outlives this object safely.
    static void Run(const std::shared_ptr<State>& s);
    std::shared_ptr<State> state_;
};

}  // namespace kyr
