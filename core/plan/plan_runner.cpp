#include "plan/plan_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

#include "link/http_frame.h"
#include "link/intake_rules.h"
#include "plan/answer_reader.h"
#include "requests/groom_request.h"
#include "requests/login_request.h"
#include "requests/mux_update_request.h"
#include "soak/soak_cursor.h"
#include "soak/soak_steps.h"
#include "soak/step_tally.h"
#include "splice/sweep_cursor.h"

namespace kyr {
namespace {

std::string Quote(std::string_view text) {
    // Appended piece by piece: GCC 12 warns falsely on "x" + std::string(...).
    std::string out(1, '"');
    out.append(text);
    out += '"';
    return out;
}

std::string Milliseconds(std::int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(micros) / 1000.0);
    return text;
}

// The boxes of source service s and destination service d (numbered from 1),
// as the console's service tabs hold them.
GroomIds IdsOf(const ServiceTable& services, int s, int d) {
    const typService& source = services[static_cast<std::size_t>(s - 1)];
    const typService& dest = services[static_cast<std::size_t>(d - 1)];
    GroomIds ids;
    ids.inLine = source.InputLineId;
    ids.inMux = source.InputMuxId;
    ids.inProgram = source.InputPgmId;
    ids.outLine = dest.OutputLineId;
    ids.outMux = dest.OutputMuxId;
    ids.outProgram = dest.OutputPgmId;
    ids.mirrorLine = source.MirrorInputLineId;
    ids.mirrorMux = source.MirrorInputMuxId;
    ids.mirrorProgram = source.MirrorInputPgmId;
    ids.mirrorEnabled = source.MirrorEnable;
    return ids;
}

// The steps that carry the session a login opened.
bool NeedsSession(StepKind kind) {
    return kind == StepKind::Logout || kind == StepKind::Mux || kind == StepKind::SpliceAllIn ||
           kind == StepKind::SpliceAllOut;
}

bool IsExpectation(StepKind kind) {
    return kind >= StepKind::ExpectId && kind <= StepKind::ExpectWithin;
}

using Clock = std::chrono::steady_clock;

// A wait is taken in slices this long, so that a stop is seen soon.
constexpr int kPauseSliceMs = 50;

std::int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PlanRun {
  public:
    PlanRun(const RunInputs& inputs, PlanLink& link, RunMetrics& metrics)
        : m_in(inputs), m_link(link), m_metrics(metrics) {}

    // Why the run must stop now, or empty.
    std::string StopRequest() const { return m_in.stopRequest ? m_in.stopRequest() : ""; }

    // Why this step is left out although the link is fine: its session or
    // the answer it looks at never came. Empty: run it.
    std::string SkipReason(const PlanStep& step) const {
        if (NeedsSession(step.kind) && m_refusedLoginAt != 0) {
            return "skipped: no session (the login at line " + std::to_string(m_refusedLoginAt) +
                   " was refused)";
        }
        if (IsExpectation(step.kind) && m_skippedSendAt != 0) {
            return "skipped: the step it looks at (line " + std::to_string(m_skippedSendAt) +
                   ") was skipped";
        }
        return {};
    }

    void NoteSkipped(const PlanStep& step) {
        if (StepSends(step.kind)) {
            m_skippedSendAt = step.line;
        }
    }

    // After a stop: a session that is still open is logged out, so the
    // device is not left with it. What was done, for the report.
    std::string LogOutAfterStop() {
        if (!m_loggedIn || !m_connected) {
            return {};
        }
        StepResult result;
        m_kind = RequestKindOf(StepKind::Logout);
        Exchange(BuildLogoutRequest(m_session, m_in.firmware, m_in.now()), result);
        m_loggedIn = false;
        return result.outcome == StepOutcome::Failed
                   ? "the session could not be logged out: " + result.reason
                   : "the session was logged out";
    }

    bool Start(DeviceRun& run) {
        const std::string failure = m_link.Open();
        if (!failure.empty()) {
            run.unreachable = true;
            run.unreachableReason = failure;
            return false;
        }
        m_connected = true;
        return true;
    }

    bool Stopped() const { return m_stopped; }

    // `due`: when a rate wanted the step's first request sent; its latency
    // counts from then (see SoakCursor).
    StepResult Run(const PlanStep& step, std::optional<std::int64_t> due = std::nullopt) {
        // Up to the due time in slices, so that a stop is seen soon.
        while (due && *due > MonotonicMicros() && StopRequest().empty()) {
            std::this_thread::sleep_for(
                std::min(std::chrono::microseconds(*due - MonotonicMicros()),
                         std::chrono::microseconds(kPauseSliceMs * 1000)));
        }
        m_due = due;
        m_kind = RequestKindOf(step.kind);
        const auto start = std::chrono::steady_clock::now();
        StepResult result;
        result.outcome = StepOutcome::Passed;
        m_deadline = start + std::chrono::milliseconds(m_in.timeoutMs);
        m_skippedSendAt = StepSends(step.kind) ? 0 : m_skippedSendAt;
        Take(step, result);
        result.micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        return result;
    }

  private:
    void Take(const PlanStep& step, StepResult& result) {
        switch (step.kind) {
            case StepKind::Login:
                Login(step, result);
                break;
            case StepKind::Logout:
                Exchange(BuildLogoutRequest(m_session, m_in.firmware, m_in.now()), result);
                m_loggedIn = false;
                break;
            case StepKind::Mux:
                Exchange(BuildOutputMuxUpdate(static_cast<std::int16_t>(step.number - 1), m_session,
                                              m_in.now()),
                         result);
                break;
            case StepKind::Send:
                Exchange(m_in.bodies.at(step.argument), result);
                break;
            case StepKind::SpliceAllIn:
            case StepKind::SpliceAllOut:
                Sweep(step, result);
                break;
            case StepKind::Wait:
                Pause(step.number);
                break;
            case StepKind::Connect:
                Reconnect(result);
                break;
            case StepKind::Close:
                m_link.Close();
                m_connected = false;
                break;
            default:
                Expect(step, result);
                break;
        }
    }

    // A wait that a stop cuts short.
    void Pause(int milliseconds) {
        for (int left = milliseconds; left > 0 && StopRequest().empty(); left -= kPauseSliceMs) {
            m_link.Pause(std::min(left, kPauseSliceMs));
        }
    }

    // A login passes when its answer opens a session, as the console reads
    // it (`session sid=`); else the device refused it and says why in `reason`.
    void Login(const PlanStep& step, StepResult& result) {
        const auto kind = Exchange(
            BuildLoginRequest(m_in.user, m_in.password, m_in.firmware, m_in.now()).body, result);
        if (!kind) {
            return;
        }
        if (*kind == AnswerKind::Login && !m_session.sessionId.empty()) {
            m_loggedIn = true;
            m_refusedLoginAt = 0;
            return;
        }
        m_loggedIn = false;
        m_refusedLoginAt = step.line;
        const std::string reason = AnswerReason();
        if (!reason.empty()) {
            Fail(result, "the device refused the login, reason=" + Quote(reason));
        } else if (*kind != AnswerKind::Login) {
            Fail(result, "the answer is not a login answer (id " + Quote(ResponseIdOf(m_answer)) +
                             ") and opens no session");
        } else {
            Fail(result, "the login answer opens no session");
        }
    }

    // The `reason` attribute of the last answer's <response>, or empty. Read
    // only when the answer holds the word at all.
    std::string AnswerReason() {
        if (m_answer.find("reason") == std::string::npos) {
            return {};
        }
        XPathQuery query;
        query.elements = {"response"};
        query.attribute = "reason";
        const XPathFound found = m_in.xpath(AnswerBody(m_answer), query, m_deadline);
        return found.wellFormed && !found.values.empty() ? found.values.front() : std::string();
    }

    static void Fail(StepResult& result, std::string reason) {
        result.outcome = StepOutcome::Failed;
        result.reason = std::move(reason);
    }

    // The link failed: this step fails and the plan stops here.
    void Stop(StepResult& result, std::string reason) {
        Fail(result, std::move(reason));
        m_stopped = true;
    }

    void Reconnect(StepResult& result) {
        if (m_connected) {
            m_link.Close();
        }
        const std::string failure = m_link.Open();
        m_connected = failure.empty();
        if (!m_connected) {
            Stop(result, "cannot connect: " + failure);
        }
    }

    // Sends one request; the answer then is the last answer. Nothing on failure.
    std::optional<AnswerKind> Exchange(const std::string& body, StepResult& result) {
        if (!m_connected) {
            Stop(result, "not connected (a close step ran before, and no connect)");
            return std::nullopt;
        }
        const LinkAnswer answer = m_link.Exchange(FrameHttpRequest(m_in.host, m_in.port, body));
        Measure(answer);
        if (!answer.ok) {
            result.answerStart = AnswerStart(answer.answer);
            Stop(result, answer.failure);
            return std::nullopt;
        }
        m_answer = answer.answer;
        m_answerMicros = answer.micros;
        m_deadline = Clock::now() + std::chrono::milliseconds(m_in.timeoutMs);  // to read it
        m_answered = true;
        result.answerStart = AnswerStart(m_answer);
        // What the console's intake does with an arrival.
        const AnswerKind kind = ClassifyResponseId(ResponseIdOf(m_answer));
        if (kind == AnswerKind::Login) {
            ApplyLoginAnswer(m_answer, m_session);
        }
        return kind;
    }

    // The exchange's latency from when it was due (a sweep's later rows are
    // due when the row before was answered) and from when it was written.
    void Measure(const LinkAnswer& answer) {
        const std::int64_t latency =
            m_due ? std::max(MonotonicMicros() - *m_due, answer.micros) : answer.micros;
        m_due.reset();
        m_metrics.Record(m_kind, latency, answer.micros, !answer.ok);
        if (m_in.live) {
            m_in.live->Record(m_kind, latency, answer.micros, !answer.ok);
        }
    }

    void Sweep(const PlanStep& step, StepResult& result) {
        const bool allOut = step.kind == StepKind::SpliceAllOut;
        SpliceRows rows{};
        std::copy(step.rows.begin(), step.rows.end(), rows.begin());
        SweepCursor cursor;
        auto call = allOut ? cursor.StartAllOut(rows) : cursor.StartAllIn(rows);
        if (!call) {
            Fail(result, std::string(allOut ? kNoDestination : kNoSourceAndDestination));
            return;
        }
        const AnswerKind continues = allOut ? AnswerKind::GroomAllOut : AnswerKind::GroomAllIn;
        while (call) {
            const GroomIds ids = IdsOf(m_in.services, call->sourceService, call->destService);
            if (const auto message = GroomValidationMessage(ids)) {
                Fail(result, std::string(*message));
                return;
            }
            const auto kind = Exchange(
                BuildGroomRequest(ids, call->allOut, m_in.firmware, m_session, m_in.now()), result);
            if (!kind) {
                return;
            }
            if (*kind != continues) {
                Fail(result, "the answer to row " + std::to_string(cursor.Row() + 1) +
                                 " is not a " + (allOut ? "G1003" : "G1002") +
                                 " answer, so the sweep stopped there");
                return;
            }
            call = allOut ? cursor.ContinueAllOut(rows) : cursor.ContinueAllIn(rows);
        }
    }

    void Expect(const PlanStep& step, StepResult& result) {
        if (!m_answered) {
            Fail(result, "no answer yet");
            return;
        }
        result.answerStart = AnswerStart(m_answer);
        ExpectOnAnswer(step, result);
        if (result.outcome == StepOutcome::Failed) {
            const std::string why = AnswerReason();
            if (!why.empty()) {
                result.reason += ", reason=" + Quote(why);
            }
        }
    }

    void ExpectOnAnswer(const PlanStep& step, StepResult& result) {
        {}
        switch (step.kind) {
            case StepKind::ExpectId: {
                const std::string id = ResponseIdOf(m_answer);
                if (id != step.argument) {
                    Fail(result,
                         "the answer's id is " + Quote(id) + ", not " + Quote(step.argument));
                }
                break;
            }
            case StepKind::ExpectStatus:
                ExpectStatus(step.argument, result);
                break;
            case StepKind::ExpectContains:
                if (m_answer.find(step.argument) == std::string::npos) {
                    Fail(result, "the answer does not contain " + Quote(step.argument));
                }
                break;
            case StepKind::ExpectLacks:
                if (m_answer.find(step.argument) != std::string::npos) {
                    Fail(result, "the answer contains " + Quote(step.argument));
                }
                break;
            case StepKind::ExpectXPath:
                ExpectXPath(step.xpath, result);
                break;
            default:
                if (m_answerMicros > static_cast<std::int64_t>(step.number) * 1000) {
                    Fail(result, "the answer took " + Milliseconds(m_answerMicros) + ", over " +
                                     std::to_string(step.number) + " ms");
                }
                break;
        }
    }

    void ExpectStatus(const std::string& status, StepResult& result) {
        XPathQuery query;
        query.elements = {"response"};
        query.attribute = "status";
        const XPathFound found = m_in.xpath(AnswerBody(m_answer), query, m_deadline);
        if (!found.wellFormed) {
            Fail(result, "the answer's body is not well-formed XML: " + found.error);
        } else if (found.values.empty()) {
            Fail(result, "the answer has no response status");
        } else if (found.values.front() != status) {
            Fail(result, "the answer's status is " + Quote(found.values.front()) + ", not " +
                             Quote(status));
        }
    }

    void ExpectXPath(const XPathQuery& query, StepResult& result) {
        const XPathFound found = m_in.xpath(AnswerBody(m_answer), query, m_deadline);
        if (!found.wellFormed) {
            Fail(result, "the answer's body is not well-formed XML: " + found.error);
        } else if (found.values.empty()) {
            Fail(result, "the answer has no such node");
        } else if (query.compare && std::find(found.values.begin(), found.values.end(),
                                              query.value) == found.values.end()) {
            Fail(result,
                 "the node is " + Quote(found.values.front()) + ", not " + Quote(query.value));
        }
    }

    const RunInputs& m_in;
    PlanLink& m_link;
    RunMetrics& m_metrics;
    std::optional<std::int64_t> m_due;
    std::string m_kind;
    SessionValues m_session;
    std::string m_answer;
    std::int64_t m_answerMicros = 0;
    bool m_answered = false;
    bool m_connected = false;
    bool m_stopped = false;
    bool m_loggedIn = false;       // a login answer opened a session no logout has ended
    int m_refusedLoginAt = 0;      // the line of a refused login no later login made good
    int m_skippedSendAt = 0;       // the line of the last request step, when it was skipped
    Clock::time_point m_deadline;  // the end of the step under way (--timeout)
};

// Takes the plan's steps one after another and decides, for each, whether it
// runs, is skipped or is not run. A loop over a block of steps (a repeat)
// would hand each pass's steps to Next in turn.
class StepSequence {
  public:
    StepSequence(PlanRun& plan, DeviceRun& run) : m_plan(plan), m_run(run) {}

    // `due`: when a rate wanted the step sent (see SoakCursor).
    StepResult Next(const PlanStep& step, std::optional<std::int64_t> due = std::nullopt) {
        StepResult result;
        if (!m_run.stopped.empty()) {
            result.outcome = StepOutcome::Skipped;
            result.reason = "skipped: " + m_run.stopped;
        } else if (m_stoppedAt != 0) {
            result.reason = "not run: the plan stopped at line " + std::to_string(m_stoppedAt);
        } else if (m_run.stopped = m_plan.StopRequest(); !m_run.stopped.empty()) {
            // Asked to stop between two steps: this one is where the run ended.
            result.outcome = StepOutcome::Interrupted;
            result.reason = m_run.stopped;
        } else if (std::string skip = m_plan.SkipReason(step); !skip.empty()) {
            result.outcome = StepOutcome::Skipped;
            result.reason = std::move(skip);
            m_plan.NoteSkipped(step);
        } else {
            result = m_plan.Run(step, due);
            m_stoppedAt = m_plan.Stopped() ? step.line : 0;
            if (m_run.stopped = m_plan.StopRequest(); !m_run.stopped.empty()) {
                result.reason = m_run.stopped + (result.reason.empty() ? "" : "; " + result.reason);
                result.outcome = StepOutcome::Interrupted;
            }
        }
        return result;
    }

    int StoppedAt() const { return m_stoppedAt; }

  private:
    PlanRun& m_plan;
    DeviceRun& m_run;
    int m_stoppedAt = 0;  // the line of the step whose link failed
};

}  // namespace

DeviceRun RunPlan(const std::vector<PlanStep>& steps, const RunInputs& inputs, PlanLink& link,
                  const StepObserver& observer) {
    DeviceRun run;
    PlanRun plan(inputs, link, run.metrics);
    const auto report = [&](const PlanStep& step, StepResult result) {
        if (observer) {
            observer(step, result);
        }
        run.steps.push_back(std::move(result));
    };
    if (run.stopped = plan.StopRequest(); !run.stopped.empty()) {
        for (const PlanStep& step : steps) {
            report(step, StepResult{StepOutcome::Skipped, "skipped: " + run.stopped, {}, 0});
        }
        return run;
    }
    if (!plan.Start(run)) {
        return run;
    }
    StepSequence sequence(plan, run);
    const std::vector<BlockMark> marks = SoakMarks(steps);
    SoakCursor cursor(marks, MonotonicMicros, inputs.ratePeriodMicros, inputs.durationMicros);
    StepTally tally(steps.size());
    while (sequence.StoppedAt() == 0 && run.stopped.empty()) {
        const auto at = cursor.Next();
        if (!at) {
            break;
        }
        const PlanStep& step = steps[*at];
        if (step.kind == StepKind::ExpectSoak) {
            continue;  // checked once the run is over
        }
        const StepResult result = sequence.Next(step, cursor.Due());
        if (tally.Add(*at, result) && observer) {
            observer(step, result);
        }
    }
    if (!run.stopped.empty()) {
        run.cleanup = plan.LogOutAfterStop();
    }
    link.Close();
    const int stoppedAt = sequence.StoppedAt();
    FinishSoakSteps(steps, run.metrics, stoppedAt, tally, observer);
    if (!run.stopped.empty()) {
        run.steps = tally.Results("skipped: " + run.stopped, StepOutcome::Skipped);
    } else {
        run.steps = tally.Results(
            stoppedAt != 0 ? "not run: the plan stopped at line " + std::to_string(stoppedAt)
                           : "not run: its loop ran no times",
            StepOutcome::NotRun);
    }
    if (observer) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!tally.Ran(i)) {
                observer(steps[i], run.steps[i]);
            }
        }
    }
    return run;
}

int ExitCodeOf(const DeviceRun& run) {
    if (run.unreachable) {
        return 2;
    }
    const bool failed = std::any_of(run.steps.begin(), run.steps.end(), [](const StepResult& s) {
        return s.outcome != StepOutcome::Passed;
    });
    return failed ? 1 : 0;
}

}  // namespace kyr
