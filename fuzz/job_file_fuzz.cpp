// The job-file reader on any bytes: what it reads (in full or up to a cut)
// is written back as a file that reads as the same contents.
#include "fuzz_entries.h"
#include "job/job_file.h"

namespace lumetta::fuzz {
namespace {

bool sameContents(const JobFileContents& a, const JobFileContents& b) {
    return a.version == b.version && a.status == b.status && a.root == b.root && a.done == b.done &&
           a.pendingPages == b.pendingPages && a.pendingResources == b.pendingResources;
}

} // namespace

std::string FuzzJobFile(std::string_view input) {
    JobFileContents read;
    if (!DecodeJobFile(input, read)) {
        return {};
    }
    const std::string written = EncodeJobFile(read);
    JobFileContents again;
    if (!DecodeJobFile(written, again)) {
        return "a job file written from what was read cannot be read";
    }
    if (!sameContents(read, again)) {
        return "a job file written from what was read reads differently";
    }
    if (EncodeJobFile(again) != written) {
        return "writing the same contents twice gives different bytes";
    }
    return {};
}

} // namespace lumetta::fuzz
