#include "job/system_options.h"

#include "job/option_tables.h"

namespace lumetta {

int32_t workerThreadCount(const SystemOptions& options) {
    return tableValue(THREAD_COUNTS, options.THREAD_NUM, DEFAULT_THREAD_NUM);
}

int32_t connectTimeoutMs(const SystemOptions& options) {
    return tableValue(CONNECT_TIMEOUTS, options.CONNECT_WAIT_TIME, DEFAULT_CONNECT_WAIT_TIME);
}

int32_t connectRetries(const SystemOptions& options) {
    return tableValue(CONNECT_RETRIES, options.CONNECT_TRY, DEFAULT_CONNECT_TRY);
}

bool wantsChmOutput(const SystemOptions& options) {
    return (options.DOWN_MODE & OUTPUT_CHM) != 0;
}

bool wantsTextOutput(const SystemOptions& options) {
    return (options.DOWN_MODE & OUTPUT_TEXT) != 0;
}

bool wantsEpubOutput(const SystemOptions& options) {
    return (options.DOWN_MODE & OUTPUT_EPUB) != 0;
}

int32_t historyRecordLimit(int32_t RECORD_NUM) {
    return RECORD_NUM < 1 ? DEFAULT_RECORD_NUM : RECORD_NUM;
}

} // namespace lumetta
