// Run states shared by crawl sessions, workers and the user interface.
//
//   value  session                          worker
//   0      stopped: the loop ends           stop: the thread ends
//   1      running                          downloading
//   2      paused: the thread parks         paused: parks, also between two reads
//   3      created / ready (runs)           idle: parked, waiting for a URL
//   4      ends the loop (never set)        downloaded: waits to be taken back
//   5      not used                         failed: waits for the retry decision
#pragma once

#include <cstdint>

namespace lumetta {

inline constexpr int32_t STATE_STOPPED = 0;
inline constexpr int32_t STATE_RUNNING = 1;
inline constexpr int32_t STATE_PAUSED = 2;
inline constexpr int32_t STATE_IDLE = 3;
inline constexpr int32_t STATE_DOWNLOADED = 4;
inline constexpr int32_t STATE_FAILED = 5;

} // namespace lumetta
