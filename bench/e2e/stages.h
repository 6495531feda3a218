#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/replay_peer.h"

namespace kyr::bench {

struct BenchContext {
    std::filesystem::path settingsPath;  // an eight-service TestApp.ini
    std::filesystem::path scratch;       // a folder for files the peers read
    int repeats = 1;                     // 1 for a full run; less is a quick look
};

// A login and a sweep over eight rows as the console sent them to kyr-sim and
// as kyr-sim answered them, for the peers and the replays that follow.
struct CapturedSweep {
    std::string loginRequest;
    std::string loginAnswer;
    std::vector<std::string> groomRequests;
    std::vector<std::string> groomAnswers;
};

// Runs the console once against kyr-sim through a recording relay.
bool CaptureSweep(const BenchContext& context, CapturedSweep& captured);

// Answers as kyr-sim answered: the login answer to a login, the groom answers
// in turn, for a peer that replays the captured sweep.
ReplayPeer::Responder ReplayOf(const CapturedSweep& captured);

// The console's own cost per sweep step, against a bare loopback client.
void RunSweepStepStage(const BenchContext& context, const CapturedSweep& captured);
// The console's cost per step and its sweep against peers in other processes,
// timed on the peers' side, beside a minimal client, curl and Python.
void RunOutsideStage(const BenchContext& context, const CapturedSweep& captured);
// A whole eight-row sweep against kyr-sim: console, curl script, Python client.
void RunWholeSweepStage(const BenchContext& context, const CapturedSweep& captured);
// 1 MB and 10 MB answers into the RX pane, and the event loop meanwhile.
void RunBigAnswerStage(const BenchContext& context, const CapturedSweep& captured);
// The sweep step with the session recorder on and off; the longest stall while
// big answers are shown in the Exchanges window.
void RunRecordingStage(const BenchContext& context, const CapturedSweep& captured);
// Process start to the window shown and the first status poll, against a bare
// Qt window; returns the bare window's median peak memory in kB.
std::int64_t RunStartupStage(const BenchContext& context);
// Peak memory after a 10 MB answer; resident memory over 1,000 sweeps.
void RunMemoryStage(const BenchContext& context, std::int64_t barePeakKb);

}  // namespace kyr::bench
