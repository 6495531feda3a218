#include "util/line_printer.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

namespace kyr {

struct LinePrinter::State {
    int descriptor = -1;
    std::size_t maxQueued = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::string queued;
    bool writing = false;
    bool idle = false;  // the thread waits for lines: the next Print wakes it
    bool closing = false;
    bool broken = false;  // the output failed: nothing more is written
    std::uint64_t dropped = 0;
    std::uint64_t droppedTold = 0;
};

namespace {

constexpr std::chrono::milliseconds kGather{2};

// All of bytes, or false when the output failed (the reader has gone).
bool WriteAll(int descriptor, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void LinePrinter::Run(const std::shared_ptr<State>& s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->idle = true;
        s->changed.wait(lock, [&] { return !s->queued.empty() || s->closing; });
        s->idle = false;
        if (s->queued.empty()) {
            return;  // closing, and everything is written
        }
        if (!s->closing) {
            // Lines of a busy server come in bursts: gathered for a moment, they
            // cost one wake-up and one write, not one each on the serving path.
            lock.unlock();
            std::this_thread::sleep_for(kGather);
            lock.lock();
        }
        std::string batch;
        batch.swap(s->queued);
        s->writing = true;
        lock.unlock();
        const bool ok = WriteAll(s->descriptor, batch);
        lock.lock();
        s->writing = false;
        if (!ok) {
            s->broken = true;
            s->queued.clear();
        } else if (s->dropped > s->droppedTold) {
            s->queued.append("(");
            s->queued.append(std::to_string(s->dropped - s->droppedTold));
            s->queued.append(" lines dropped: the output was not read fast enough)\n");
            s->droppedTold = s->dropped;
        }
        s->changed.notify_all();
    }
}

LinePrinter::LinePrinter(int descriptor, std::size_t maxQueuedBytes)
    : state_(std::make_shared<State>()) {
    // A reader that leaves must not end the program: a failed write says so instead.
    std::signal(SIGPIPE, SIG_IGN);
    state_->descriptor = descriptor;
    state_->maxQueued = maxQueuedBytes;
    std::thread([s = state_] { Run(s); }).detach();
}

LinePrinter::~LinePrinter() {
    Close();
}

void LinePrinter::Print(std::string_view line) {
    const std::lock_guard lock(state_->mutex);
    if (state_->broken || state_->closing) {
        return;
    }
    if (state_->queued.size() + line.size() + 1 > state_->maxQueued) {
        ++state_->dropped;
        return;
    }
    state_->queued.append(line);
    state_->queued += '\n';
    if (state_->idle) {
        state_->idle = false;
        state_->changed.notify_all();
    }
}

void LinePrinter::Close(int waitMs) {
    std::unique_lock lock(state_->mutex);
    if (state_->closing) {
        return;
    }
    state_->changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        return state_->broken || (state_->queued.empty() && !state_->writing);
    });
    state_->closing = true;
    state_->changed.notify_all();
}

std::uint64_t LinePrinter::Dropped() const {
    const std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

}  // namespace kyr
