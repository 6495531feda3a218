// The requests and answers the other stages replay: the console's own login and
// sweep, relayed to kyr-sim and back, noted on the way.
#include <memory>
#include <mutex>

#include "e2e/console_handle.h"
#include "e2e/replay_peer.h"
#include "e2e/report.h"
#include "e2e/sim_process.h"
#include "e2e/stages.h"

namespace kyr::bench {

ReplayPeer::Responder ReplayOf(const CapturedSweep& captured) {
    auto next = std::make_shared<std::size_t>(0);
    return [&captured, next](const std::string& request) {
        if (request.find("id=\"G1000\"") != std::string::npos) {
            return captured.loginAnswer;
        }
        return captured.groomAnswers[(*next)++ % captured.groomAnswers.size()];
    };
}

bool CaptureSweep(const BenchContext& context, CapturedSweep& captured) {
    SimProcess sim;
    if (!sim.Start()) {
        Progress("kyr-sim did not start");
        return false;
    }
    PlainSocket upstream = PlainSocket::ConnectLoopback(sim.Port());
    std::mutex mutex;
    std::vector<std::string> answers;
    ReplayPeer relay([&](const std::string& request) {
        ReceivedMessage answer;
        if (!upstream.SendAll(request) ||
            upstream.ReadMessage(5000, answer) != PlainSocket::ReadStatus::kMessage) {
            answer.bytes.clear();
        }
        const std::lock_guard lock(mutex);
        answers.push_back(answer.bytes);
        return answer.bytes;
    });
    ConsoleHandle console(context.settingsPath);
    const bool ran = console.ConnectTo(relay.Port()) && console.LogIn();
    console.SelectAllRows();
    if (!ran || !console.SweepAllRows()) {
        Progress("the console did not complete a sweep through the relay to kyr-sim");
        return false;
    }
    const std::vector<Exchange> exchanges = relay.TakeExchanges();
    const std::lock_guard lock(mutex);
    if (exchanges.size() != 9 || answers.size() != 9) {
        Progress("unexpected number of exchanges while capturing");
        return false;
    }
    captured.loginRequest = exchanges[0].request;
    captured.loginAnswer = answers[0];
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        captured.groomRequests.push_back(exchanges[i].request);
        captured.groomAnswers.push_back(answers[i]);
    }
    return true;
}

}  // namespace kyr::bench
