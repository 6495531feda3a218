#include "e2e/event_wait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace kyr::bench {
namespace {

QEventLoop* g_waiting = nullptr;

// A slow fallback only: the usual wake-up is Nudge().
constexpr int kRecheckMs = 20;

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer recheck;
    recheck.setInterval(kRecheckMs);
    QObject::connect(&recheck, &QTimer::timeout, &loop, &QEventLoop::quit);
    recheck.start();
    QEventLoop* const outer = g_waiting;
    g_waiting = &loop;
    bool met = done();
    while (!met && !deadline.hasExpired()) {
        loop.exec();
        met = done();
    }
    g_waiting = outer;
    return met;
}

void Nudge() {
    if (g_waiting != nullptr) {
        g_waiting->quit();
    }
}

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kyr::bench
