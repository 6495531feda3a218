// The intake's plain work on one arrival: the response id, the session values
// and the text the RX pane is given, for a normal login answer and big ones.
#include <benchmark/benchmark.h>

#include "core/sample_data.h"
#include "link/intake_rules.h"
#include "link/rx_text.h"

namespace kyr::bench {
namespace {

void BM_IntakeLoginAnswer(benchmark::State& state) {
    const std::string answer = SampleLoginAnswer(static_cast<std::size_t>(state.range(0)));
    if (answer.size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the sample answer is not of the size asked for");
        return;
    }
    SessionValues session;
    for (auto _ : state) {
        if (ClassifyResponseId(ResponseIdOf(answer)) == AnswerKind::Login) {
            ApplyLoginAnswer(answer, session);
        }
        benchmark::DoNotOptimize(DisplayTextForBytes(answer));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_IntakeLoginAnswer)
    ->ArgName("bytes")
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kyr::bench
