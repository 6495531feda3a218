#pragma once

// Where the programs that the end-to-end benchmark starts are, set by the build.
namespace kyr::bench {

inline constexpr const char* kSimPath = KYR_BENCH_SIM_PATH;
inline constexpr const char* kStampedSimPath = KYR_BENCH_STAMPED_SIM_PATH;
inline constexpr const char* kProbePath = KYR_BENCH_PROBE_PATH;
inline constexpr const char* kBareWindowPath = KYR_BENCH_BARE_WINDOW_PATH;
inline constexpr const char* kBareSocketWindowPath = KYR_BENCH_BARE_SOCKET_WINDOW_PATH;
inline constexpr const char* kPeersDir = KYR_BENCH_PEERS_DIR;

}  // namespace kyr::bench
