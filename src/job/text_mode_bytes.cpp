#include "job/text_mode_bytes.h"

namespace lumetta {

void AppendTextMode(std::string& out, std::string_view bytes) {
    // The bytes between line feeds are copied in runs.
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        if (feed == std::string_view::npos) {
            out.append(bytes);
            return;
        }
        out.append(bytes.substr(0, feed));
        out.append("\r\n");
        bytes.remove_prefix(feed + 1);
    }
}

void AppendTextModeInt32(std::string& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    AppendTextMode(out, std::string_view(bytes, 4));
}

std::string FromTextMode(std::string_view bytes) {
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

} // namespace lumetta
