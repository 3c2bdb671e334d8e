// DownloadOptions: the process-wide download settings (section PRIVATECONFIG
// of the profile). Field names are the names of the stored values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumetta {

// Number of file-type flags in DOWN_TYPES (stored as one 40-byte value).
inline constexpr std::size_t DOWN_TYPE_COUNT = 10;

// Download modes (DownloadOptions::DOWN_MODE).
inline constexpr int32_t DOWN_MODE_ALL_LINKS = 1;  // every link, down to DOWN_LAY levels
inline constexpr int32_t DOWN_MODE_SAME_HOST = 2;  // pages on the root's host and below
inline constexpr int32_t DOWN_MODE_SAME_SITE = 3;  // pages on the root's site
inline constexpr int32_t DOWN_MODE_URL_PHRASE = 4; // pages whose URL holds URL_PHRASE

inline constexpr int64_t BYTES_PER_MEGABYTE = 1048576;

// The records are read live, without a lock, by every session and worker;
// the options pages overwrite fields in place. Flags are 0 or 1.
struct DownloadOptions {
    int32_t ENABLE_LIMIT = 0; // enforce the three limits below
    int32_t PROXY_ENABLE = 0; // use the proxy below
    int32_t DOWN_MODE = DOWN_MODE_ALL_LINKS;
    int32_t DOWN_LAY = 0;          // depth for DOWN_MODE_ALL_LINKS
    int32_t ENABLE_EDIT = 0;       // audit found links by hand
    int32_t MAX_TOTLE_SIZE = 1000; // megabytes for the whole download
    int32_t MAX_FILE_SIZE = 5;     // megabytes for one file
    int32_t MAX_FILE_NUM = 500;    // URLs handed to workers
    int32_t MODIFY_DEF = 1;        // 1: all CLEAR_ flags are on
    int32_t CLEAR_SCRIPT = 1;
    int32_t CLEAR_NOSCRIPT = 1;
    int32_t CLEAR_LOAD = 1;
    int32_t CLEAR_UNLOAD = 1;
    int32_t CLEAR_MOUSE_CLICK = 1;
    int32_t CLEAR_MOUSE_LEAVE = 1;
    int32_t CLEAR_MOUSE_ENTER = 1;
    int32_t CLEAR_MOUSE_OVER = 1;
    int32_t CLEAR_MOUSE_OUT = 1;
    int32_t CLEAR_MOUSE_DOWN = 1;
    // File types to fetch: 0 html/text (always 1), 1 images, 2 archives,
    // 3 audio/video, 4 swf, 5 pdf, 6 chm, 7..9 unused (always 0).
    std::array<int32_t, DOWN_TYPE_COUNT> DOWN_TYPES{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string PROXY_NAME;
    std::string USER_NAME;
    std::string USER_PASSWORD;
    std::string URL_PHRASE; // held in memory only, never stored
};

// MAX_TOTLE_SIZE and MAX_FILE_SIZE in bytes, computed in 64 bits.
int64_t totalByteLimit(const DownloadOptions& options);
int64_t fileByteLimit(const DownloadOptions& options);

} // namespace lumetta
