// The download-history reader on any bytes: the records it reads are
// written back as a whole file that reads as the same records.
#include "fuzz_entries.h"
#include "job/download_history.h"

namespace lumetta::fuzz {

std::string FuzzHistoryFile(std::string_view input) {
    bool whole = false;
    const std::vector<HistoryRecord> records = DecodeHistoryFile(input, &whole);
    for (const HistoryRecord& record : records) {
        if (record.url.find('\n') != std::string::npos ||
            record.jobPath.find('\n') != std::string::npos ||
            record.jobName.find('\n') != std::string::npos) {
            return "a record read holds a line feed";
        }
    }
    const std::string written = EncodeHistoryFile(records);
    bool writtenWhole = false;
    if (DecodeHistoryFile(written, &writtenWhole) != records) {
        return "a history written from what was read reads differently";
    }
    if (!writtenWhole) {
        return "a history written from what was read is not whole";
    }
    return {};
}

} // namespace lumetta::fuzz
