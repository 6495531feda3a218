#include "kyr/run_interrupt.h"

#include <atomic>
#include <csignal>

namespace kyr {
namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    if (!g_stopSignal.compare_exchange_strong(none, signal)) {
        // The second one: the user means it. End as the signal ends a program.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return g_stopSignal.load();
}

std::string StopReason() {
    switch (StopSignal()) {
        case 0:
            return {};
        case SIGINT:
            return "interrupted by SIGINT";
        case SIGTERM:
            return "interrupted by SIGTERM";
        default:
            return "interrupted by signal " + std::to_string(StopSignal());
    }
}

int ExitStatusOfSignal(int signal) {
    return 128 + signal;
}

}  // namespace kyr
