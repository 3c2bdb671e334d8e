// SystemOptions: the process-wide program settings (section SYSCONFIG of the
// profile). Field names are the names of the stored values.
#pragma once

#include <cstdint>

namespace lumetta {

// Defaults of the three table indexes; also the positions used when a stored
// index lies outside its table.
inline constexpr int32_t DEFAULT_THREAD_NUM = 3;        // 10 worker threads
inline constexpr int32_t DEFAULT_CONNECT_WAIT_TIME = 4; // 2000 ms
inline constexpr int32_t DEFAULT_CONNECT_TRY = 2;       // 5 attempts
// Download-history records kept when RECORD_NUM holds no usable limit.
inline constexpr int32_t DEFAULT_RECORD_NUM = 20;

// Output format bits of SystemOptions::DOWN_MODE.
inline constexpr int32_t OUTPUT_CHM = 1;
inline constexpr int32_t OUTPUT_TEXT = 2;
// The EPUB book; bits 0 and 1 keep their meaning, so stored settings load
// unchanged.
inline constexpr int32_t OUTPUT_EPUB = 4;

// The records are read live, without a lock, by every session and worker;
// the options pages overwrite fields in place.
struct SystemOptions {
    int32_t THREAD_NUM = DEFAULT_THREAD_NUM;               // index into THREAD_COUNTS
    int32_t CONNECT_WAIT_TIME = DEFAULT_CONNECT_WAIT_TIME; // index into CONNECT_TIMEOUTS
    int32_t CONNECT_TRY = DEFAULT_CONNECT_TRY;             // index into CONNECT_RETRIES
    int32_t RECORD_NUM = DEFAULT_RECORD_NUM;      // maximum number of download-history records
    int32_t APP_WORK_MODE = 1;                    // 1 auto mode, 0 collection mode
    int32_t DOWN_MODE = OUTPUT_CHM | OUTPUT_TEXT; // output format bits
    int32_t MACHINE_SHUTDOWN = 0;                 // shut the computer down after a download
    int32_t USE_WARZARD = 1;                      // new downloads start the wizard
    int32_t ASK_BEFORE_CLOSE = 0;                 // ask before the wizard is closed
    int32_t FULL_TEXT_SEARCH = 1;                 // the book gets a full-text index
};

// Values derived from the stored indexes and bits. An index outside its
// table gives the value at the field's default index.
int32_t workerThreadCount(const SystemOptions& options);
int32_t connectTimeoutMs(const SystemOptions& options);
int32_t connectRetries(const SystemOptions& options);
bool wantsChmOutput(const SystemOptions& options);
bool wantsTextOutput(const SystemOptions& options);
bool wantsEpubOutput(const SystemOptions& options);
// The number of download-history records to keep: RECORD_NUM, or the default
// when it is below 1 (the options page stores 0 for an empty box, and a limit
// of 0 would throw the whole history away, the job just finished included).
int32_t historyRecordLimit(int32_t RECORD_NUM);

} // namespace lumetta
