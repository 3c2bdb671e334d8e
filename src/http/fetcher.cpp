#include "http/fetcher.h"

#include "job/option_tables.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace lumetta {
namespace {

std::mutex& languageLock() {
    static std::mutex lock;
    return lock;
}

std::string& languageText() {
    static std::string text;
    return text;
}

} // namespace

int ApplyProxySettings(const DownloadOptions& options) {
    HttpClient& client = processHttpClient();
    if (options.PROXY_ENABLE == 0) {
        // A proxy switched off in the options must not stay in force from an
        // earlier session of this process.
        client.setProxy({});
        client.setProxyCredentials({}, {});
        return 0;
    }
    client.setProxy(options.PROXY_NAME);
    client.setProxyCredentials(options.USER_NAME, options.USER_PASSWORD);
    return 0;
}

int ApplyConnectSettings(const SystemOptions* options,
                         const std::function<void(std::string_view)>& warn) {
    if (options == nullptr) {
        return 1;
    }
    HttpClient& client = processHttpClient();
    if (!client.setConnectTimeout(connectTimeoutMs(*options)) && warn) {
        warn(CONNECT_CONFIG_FAILED);
    }
    if (!client.setConnectAttempts(connectRetries(*options)) && warn) {
        warn(CONNECT_CONFIG_FAILED);
    }
    return 0;
}

int32_t TickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

std::unique_ptr<HttpSession> OpenWebSession(int& error) {
    error = 0;
    char agent[48];
    std::snprintf(agent, sizeof agent, "Firefox Agent :%ld", static_cast<long>(TickCount()));
    std::unique_ptr<HttpSession> session = processHttpClient().openSession(agent, error);
    if (!session && error == 0) {
        error = -1;
    }
    return session;
}

std::unique_ptr<HttpRequest> OpenWebUrl(HttpSession& session, std::string_view url,
                                        const AbortCheck& abort, int& error) {
    error = 0;
    std::unique_ptr<HttpRequest> request =
        session.openUrl(url, {std::string(CRAWL_ACCEPT_HEADER)}, abort, error);
    if (!request && error == 0) {
        error = -1;
    }
    return request;
}

std::string LastContentLanguage() {
    std::lock_guard guard(languageLock());
    return languageText();
}

void SetLastContentLanguage(std::string language) {
    std::lock_guard guard(languageLock());
    languageText() = std::move(language);
}

void ClearLastContentLanguage() {
    SetLastContentLanguage({});
}

} // namespace lumetta
