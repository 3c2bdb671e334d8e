#include "job/job_file.h"

#include "job/atomic_file.h"

#include <fstream>
#include <iterator>

namespace lumetta {
namespace {

// Appends `bytes` as a text-mode stream writes them: LF becomes CR LF.
void putText(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
}

void putInt(std::string& out, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    putText(out, std::string_view(bytes, 4));
}

void putSection(std::string& out, const std::vector<std::string>& lines) {
    putInt(out, static_cast<int32_t>(lines.size()));
    for (const std::string& line : lines) {
        putText(out, line);
        putText(out, "\n");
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

// Undoes the text-mode translation: every CR LF pair is one LF. A byte 26
// is data like any other.
std::string untranslate(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        out.push_back(bytes[i]);
    }
    return out;
}

} // namespace

std::string EncodeJobFile(const JobFileContents& contents) {
    std::string out;
    putInt(out, contents.version);
    putInt(out, contents.status);
    putText(out, contents.root);
    putText(out, "\n");
    putSection(out, contents.done);
    putSection(out, contents.pendingPages);
    putSection(out, contents.pendingResources);
    return out;
}

bool DecodeJobFile(std::string_view bytes, JobFileContents& contents) {
    std::string plain = untranslate(bytes);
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

} // namespace lumetta
