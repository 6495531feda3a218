// What it costs to build each kind of request and to frame it for the wire.
#include <benchmark/benchmark.h>

#include "core/sample_data.h"
#include "link/http_frame.h"
#include "requests/groom_request.h"
#include "requests/login_request.h"
#include "requests/mux_update_request.h"

namespace kyr::bench {
namespace {

constexpr std::int16_t kFirmwareV50 = 5;

void BM_BuildLoginRequest(benchmark::State& state) {
    const LocalTime now = SampleTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildLoginRequest("Admin", "s3cret-pass", kFirmwareV50, now));
    }
}
BENCHMARK(BM_BuildLoginRequest);

void BM_BuildGroomRequest(benchmark::State& state) {
    const GroomIds ids = SampleGroomIds(state.range(0) != 0);
    const SessionValues session = SampleSession();
    const LocalTime now = SampleTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildGroomRequest(ids, false, kFirmwareV50, session, now));
    }
}
BENCHMARK(BM_BuildGroomRequest)->ArgName("mirror")->Arg(0)->Arg(1);

void BM_BuildOutputMuxUpdateFull(benchmark::State& state) {
    const SessionValues session = SampleSession();
    const LocalTime now = SampleTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildOutputMuxUpdate(0, session, now));
    }
}
BENCHMARK(BM_BuildOutputMuxUpdateFull);

void BM_FrameHttpRequest(benchmark::State& state) {
    const std::string body =
        BuildGroomRequest(SampleGroomIds(true), false, kFirmwareV50, SampleSession(), SampleTime());
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrameHttpRequest(" 127.0.0.1 ", "8080", body));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_FrameHttpRequest);

}  // namespace
}  // namespace kyr::bench
