#include "http/connection_test.h"

#include "html/url_split.h"
#include "http/http_client.h"
#include "platform/temp_file_name.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace lumetta {
namespace {

// One read of the body.
constexpr std::size_t TEST_READ_SIZE = 1024;
// Names tried before the temporary file counts as not creatable.
constexpr int TEMP_NAME_ATTEMPTS = 100;

std::mutex folderLock;
std::string& testFolder() {
    static std::string folder;
    return folder;
}

uint32_t ticks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The temporary file, created exclusively; removed when it goes.
class TestFile {
public:
    bool create() {
        std::string folder;
        {
            std::lock_guard guard(folderLock);
            folder = testFolder();
        }
        for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
            path_ = MakeTempFileName(folder, "~tmp", "tst");
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                return true;
            }
            // Another process took the name between the test and the open.
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }
    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }
    ~TestFile() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

uint64_t contentLengthOf(const HttpRequest& request) {
    std::string value;
    if (!request.queryHeader("Content-Length", value)) {
        return 0;
    }
    uint64_t length = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || length > std::numeric_limits<uint64_t>::max() / 10 - 9) {
            return 0;
        }
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    return length;
}

} // namespace

int32_t connectBitRate(uint64_t bytes, uint32_t usedMs) {
    if (usedMs == 0) {
        usedMs = MIN_USED_TIME_MS;
    }
    const double rate = static_cast<double>(bytes) * 8.0 * 1000.0 / static_cast<double>(usedMs);
    if (rate >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(rate);
}

void setConnectTestFolder(std::string folder) {
    std::lock_guard guard(folderLock);
    testFolder() = std::move(folder);
}

int32_t TestConnection(std::string_view url, ConnectResult& result,
                       const ConnectProgress& progress) {
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        return CONNECT_URL_FAILED;
    }
    result.serviceType = static_cast<uint32_t>(parts.serviceType);
    result.server = parts.host;
    result.object = parts.path.substr(0, parts.path.find('#'));
    result.port = parts.port;

    int error = 0;
    std::unique_ptr<HttpSession> session =
        processHttpClient().openSession("Agent :" + std::to_string(ticks()), error);
    if (session == nullptr) {
        return CONNECT_SESSION_FAILED;
    }
    // The server's own root page: its scheme, host and port.
    const bool ipv6 = parts.host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + parts.host + "]" : parts.host;
    const std::string testUrl =
        parts.scheme + "://" + host + ":" + std::to_string(parts.port) + "/";
    const uint32_t requested = ticks();
    std::unique_ptr<HttpRequest> request =
        session->openUrl(testUrl, {"Accept: text/*"}, AbortCheck(), error);
    if (request == nullptr) {
        return CONNECT_URL_FAILED;
    }
    result.responseTime = ticks() - requested;
    const uint64_t contentLength = contentLengthOf(*request);

    TestFile file;
    if (!file.create()) {
        return CONNECT_FILE_FAILED;
    }
    const uint32_t reading = ticks();
    uint64_t written = 0;
    char buffer[TEST_READ_SIZE];
    while (true) {
        const int64_t count = request->read(buffer, sizeof buffer);
        if (count > 0 && !file.write(buffer, static_cast<std::size_t>(count))) {
            break;
        }
        written += count > 0 ? static_cast<uint64_t>(count) : 0;
        if (progress) {
            progress(contentLength, written);
        }
        // The end of the body, or a read error, which ends the test with
        // what arrived until then.
        if (count <= 0) {
            break;
        }
    }
    result.usedTime = ticks() - reading;
    if (result.usedTime == 0) {
        result.usedTime = MIN_USED_TIME_MS;
    }
    result.bitRate = connectBitRate(written, result.usedTime);
    result.downloadSize = static_cast<uint32_t>(written);
    return CONNECT_MEASURED;
}

} // namespace lumetta
