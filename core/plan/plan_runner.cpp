#include "plan/plan_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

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

std::int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PlanRun {
  public:
    PlanRun(const RunInputs& inputs, PlanLink& link, RunMetrics& metrics)
        : m_in(inputs), m_link(link), m_metrics(metrics) {}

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
        if (due && *due > MonotonicMicros()) {
            std::this_thread::sleep_for(std::chrono::microseconds(*due - MonotonicMicros()));
        }
        m_due = due;
        m_kind = RequestKindOf(step.kind);
        const auto start = std::chrono::steady_clock::now();
        StepResult result;
        result.outcome = StepOutcome::Passed;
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
                Exchange(
                    BuildLoginRequest(m_in.user, m_in.password, m_in.firmware, m_in.now()).body,
                    result);
                break;
            case StepKind::Logout:
                Exchange(BuildLogoutRequest(m_session, m_in.firmware, m_in.now()), result);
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
                m_link.Pause(step.number);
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
        const XPathFound found = m_in.xpath(AnswerBody(m_answer), query);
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
        const XPathFound found = m_in.xpath(AnswerBody(m_answer), query);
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
};

}  // namespace

DeviceRun RunPlan(const std::vector<PlanStep>& steps, const RunInputs& inputs, PlanLink& link,
                  const StepObserver& observer) {
    DeviceRun run;
    PlanRun plan(inputs, link, run.metrics);
    if (!plan.Start(run)) {
        return run;
    }
    const std::vector<BlockMark> marks = SoakMarks(steps);
    SoakCursor cursor(marks, MonotonicMicros, inputs.ratePeriodMicros, inputs.durationMicros);
    StepTally tally(steps.size());
    int stoppedAt = 0;
    while (stoppedAt == 0) {
        const auto at = cursor.Next();
        if (!at) {
            break;
        }
        const PlanStep& step = steps[*at];
        if (step.kind == StepKind::ExpectSoak) {
            continue;  // checked once the run is over
        }
        const StepResult result = plan.Run(step, cursor.Due());
        stoppedAt = plan.Stopped() ? step.line : 0;
        if (tally.Add(*at, result) && observer) {
            observer(step, result);
        }
    }
    link.Close();
    FinishSoakSteps(steps, run.metrics, stoppedAt, tally, observer);
    run.steps = tally.Results(stoppedAt != 0
                                  ? "not run: the plan stopped at line " + std::to_string(stoppedAt)
                                  : "not run: its loop ran no times");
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
