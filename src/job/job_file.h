// The job file: how far a crawl got.
//
// Layout (integers signed 32-bit little-endian; every line ends with CR LF):
//   int version (2), int status (23 finished, 24 URLs still queued),
//   line root URL (empty in collection mode),
//   int doneCount, doneCount lines: page entries handed out whose files exist,
//   int pendingPageCount, lines: page entries not yet handed out,
//   int pendingResourceCount, lines: resource entries not yet handed out.
// The file is a text-mode stream: every byte 10 written, inside the integers
// too, is stored as 13 10, and the reader turns 13 10 back into 10. A count
// of 10 is therefore the bytes 13 10 0 0 0. Lines are URL lines exactly as
// queued (a depth byte in front of page links).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

inline constexpr int32_t JOB_FILE_VERSION = 2;
inline constexpr int32_t JOB_STATUS_FINISHED = 23;
inline constexpr int32_t JOB_STATUS_QUEUED = 24;

struct JobFileContents {
    int32_t version = JOB_FILE_VERSION;
    int32_t status = JOB_STATUS_FINISHED;
    std::string root;
    std::vector<std::string> done;
    std::vector<std::string> pendingPages;
    std::vector<std::string> pendingResources;
};

// The file's bytes for `contents`, text-mode translation included.
std::string EncodeJobFile(const JobFileContents& contents);

// Parses the bytes of a job file; false when they end before the last
// section is complete (what was read stays in `contents`).
bool DecodeJobFile(std::string_view bytes, JobFileContents& contents);

// Writes the job file at `path`, replacing an older one only once the new
// one is complete. False when it cannot be written (for example when the
// folder does not exist).
bool WriteJobFile(const std::string& path, const JobFileContents& contents);

// Reads the job file at `path`; false when it cannot be opened or is cut
// short.
bool ReadJobFile(const std::string& path, JobFileContents& contents);

// The job files of other names beside `jobPath` in its source folder: save
// paths whose names give the same project name ("site.html", "site.JOB",
// "site.job.job" beside "site.job") share one project folder and mirror.
// A file counts when its name is the project name or starts with it and a
// ".", and it starts as a job file does (version 2, status 23 or 24). Their
// names, sorted.
std::vector<std::string> OtherJobFilesBeside(const std::string& jobPath);

} // namespace lumetta
