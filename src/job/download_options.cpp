#include "job/download_options.h"

namespace lumetta {

int64_t totalByteLimit(const DownloadOptions& options) {
    return static_cast<int64_t>(options.MAX_TOTLE_SIZE) * BYTES_PER_MEGABYTE;
}

int64_t fileByteLimit(const DownloadOptions& options) {
    return static_cast<int64_t>(options.MAX_FILE_SIZE) * BYTES_PER_MEGABYTE;
}

} // namespace lumetta
