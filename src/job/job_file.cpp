#include "job/job_file.h"

#include "job/atomic_file.h"
#include "job/job_identity.h"
#include "job/text_mode_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetta {
namespace {

void putSection(std::string& out, const std::vector<std::string>& lines) {
    AppendTextModeInt32(out, static_cast<int32_t>(lines.size()));
    for (const std::string& line : lines) {
        AppendTextMode(out, line);
        AppendTextMode(out, "\n");
    }
}

// Reads the untranslated stream.
struct Cursor {
    std::string_view bytes;
    std::size_t pos = 0;

    bool getInt(int32_t& value) {
        if (bytes.size() - pos < 4) {
            return false;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
        }
        pos += 4;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool getLine(std::string& line) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) {
            return false;
        }
        line = bytes.substr(pos, end - pos);
        pos = end + 1;
        return true;
    }
    bool getSection(std::vector<std::string>& lines) {
        int32_t count = 0;
        if (!getInt(count) || count < 0) {
            return false;
        }
        lines.clear();
        for (int32_t i = 0; i < count; ++i) {
            std::string line;
            if (!getLine(line)) {
                return false;
            }
            lines.push_back(std::move(line));
        }
        return true;
    }
};

} // namespace

std::string EncodeJobFile(const JobFileContents& contents) {
    // A job of many pages makes a file of megabytes: room for all of it is
    // taken at once (each line and count grows by a CR or a few), so the
    // text is not copied over and over as it grows.
    std::size_t size = 5 * 8 + contents.root.size() + 2;
    for (const auto* lines : {&contents.done, &contents.pendingPages, &contents.pendingResources}) {
        for (const std::string& line : *lines) {
            size += line.size() + 2;
        }
    }
    std::string out;
    out.reserve(size);
    AppendTextModeInt32(out, contents.version);
    AppendTextModeInt32(out, contents.status);
    AppendTextMode(out, contents.root);
    AppendTextMode(out, "\n");
    putSection(out, contents.done);
    putSection(out, contents.pendingPages);
    putSection(out, contents.pendingResources);
    return out;
}

bool DecodeJobFile(std::string_view bytes, JobFileContents& contents) {
    std::string plain = FromTextMode(bytes);
    Cursor cursor{plain};
    return cursor.getInt(contents.version) && cursor.getInt(contents.status) &&
           cursor.getLine(contents.root) && cursor.getSection(contents.done) &&
           cursor.getSection(contents.pendingPages) && cursor.getSection(contents.pendingResources);
}

bool WriteJobFile(const std::string& path, const JobFileContents& contents) {
    return WriteFileAtomically(path, EncodeJobFile(contents));
}

bool ReadJobFile(const std::string& path, JobFileContents& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeJobFile(bytes, contents);
}

std::vector<std::string> OtherJobFilesBeside(const std::string& jobPath) {
    namespace fs = std::filesystem;
    const JobIdentity job = jobIdentityFromJobPath(jobPath);
    std::vector<std::string> others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(job.sourceFolder, error)) {
        const std::string name = entry.path().filename().string();
        const bool sameProject = name == job.projectName || (name.starts_with(job.projectName) &&
                                                             name[job.projectName.size()] == '.');
        if (!sameProject || name == job.jobFileName || !entry.is_regular_file(error)) {
            continue;
        }
        char head[8] = {};
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in.read(head, sizeof head)) {
            continue;
        }
        std::string plain = FromTextMode(std::string_view(head, sizeof head));
        Cursor cursor{plain};
        int32_t version = 0;
        int32_t status = 0;
        if (!cursor.getInt(version) || !cursor.getInt(status)) {
            continue;
        }
        if (version == JOB_FILE_VERSION &&
            (status == JOB_STATUS_FINISHED || status == JOB_STATUS_QUEUED)) {
            others.push_back(name);
        }
    }
    std::sort(others.begin(), others.end());
    return others;
}

} // namespace lumetta
