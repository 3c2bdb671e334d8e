#include "cli/stored_values.h"

#include "engine/url_record.h"
#include "job/option_tables.h"

#include <cstdint>

namespace lumetta::cli {
namespace {

struct Range {
    std::string_view name;
    int32_t low;
    int32_t high;
};

// Puts the default in place of a value outside [low, high] and says so.
void check(int32_t& value, const Range& range, int32_t fallback,
           std::vector<std::string>& notices) {
    if (value >= range.low && value <= range.high) {
        return;
    }
    notices.push_back("stored " + std::string(range.name) + " " + std::to_string(value) +
                      " is not " + std::to_string(range.low) + " to " + std::to_string(range.high) +
                      "; using " + std::to_string(fallback));
    value = fallback;
}

constexpr int32_t lastIndex(std::size_t size) {
    return static_cast<int32_t>(size) - 1;
}

} // namespace

std::vector<std::string> repairStoredValues(StartingOptions& start) {
    const DownloadOptions downloadDefaults;
    const SystemOptions systemDefaults;
    DownloadOptions& d = start.download;
    SystemOptions& s = start.system;
    std::vector<std::string> notices;
    check(d.DOWN_MODE, {"DOWN_MODE", DOWN_MODE_ALL_LINKS, DOWN_MODE_URL_PHRASE},
          downloadDefaults.DOWN_MODE, notices);
    // Mode 4's phrase is held in memory only, so a stored mode 4 could only
    // end in "--mode 4 needs --phrase" for a user who never gave --mode.
    if (d.DOWN_MODE == DOWN_MODE_URL_PHRASE && d.URL_PHRASE.empty()) {
        notices.push_back("stored DOWN_MODE 4 needs a phrase, which is never stored; using " +
                          std::to_string(downloadDefaults.DOWN_MODE) +
                          " (give --mode 4 --phrase TEXT for mode 4)");
        d.DOWN_MODE = downloadDefaults.DOWN_MODE;
    }
    check(d.DOWN_LAY, {"DOWN_LAY", 0, URL_MAX_DEPTH}, downloadDefaults.DOWN_LAY, notices);
    check(d.ENABLE_LIMIT, {"ENABLE_LIMIT", 0, 1}, downloadDefaults.ENABLE_LIMIT, notices);
    check(d.PROXY_ENABLE, {"PROXY_ENABLE", 0, 1}, downloadDefaults.PROXY_ENABLE, notices);
    check(d.ENABLE_EDIT, {"ENABLE_EDIT", 0, 1}, downloadDefaults.ENABLE_EDIT, notices);
    check(s.THREAD_NUM, {"THREAD_NUM", 0, lastIndex(THREAD_COUNTS.size())},
          systemDefaults.THREAD_NUM, notices);
    check(s.CONNECT_WAIT_TIME, {"CONNECT_WAIT_TIME", 0, lastIndex(CONNECT_TIMEOUTS.size())},
          systemDefaults.CONNECT_WAIT_TIME, notices);
    check(s.CONNECT_TRY, {"CONNECT_TRY", 0, lastIndex(CONNECT_RETRIES.size())},
          systemDefaults.CONNECT_TRY, notices);
    check(s.DOWN_MODE, {"output DOWN_MODE", 0, OUTPUT_CHM | OUTPUT_TEXT | OUTPUT_EPUB},
          systemDefaults.DOWN_MODE, notices);
    return notices;
}

bool hasZeroLimit(const DownloadOptions& options) {
    return options.ENABLE_LIMIT == 1 &&
           (options.MAX_FILE_NUM <= 0 || options.MAX_TOTLE_SIZE <= 0 || options.MAX_FILE_SIZE <= 0);
}

std::string storedSettingsInUse(const CliRequest& request) {
    const DownloadOptions defaults;
    const DownloadOptions& d = request.download;
    std::string used;
    const auto add = [&used](const std::string& part) {
        used += used.empty() ? part : ", " + part;
    };
    if (!request.modeGiven && d.DOWN_MODE != defaults.DOWN_MODE) {
        add("mode " + std::to_string(d.DOWN_MODE));
    }
    if (!request.modeGiven && d.DOWN_MODE == DOWN_MODE_ALL_LINKS &&
        d.DOWN_LAY != defaults.DOWN_LAY) {
        add("depth " + std::to_string(d.DOWN_LAY));
    }
    if (!request.proxyGiven && d.PROXY_ENABLE == 1) {
        add("proxy " + d.PROXY_NAME + " (--no-proxy bypasses it)");
    }
    if (!request.limitsGiven && d.ENABLE_LIMIT == 1) {
        add("limits");
    }
    return used;
}

} // namespace lumetta::cli
