#include "job/profile.h"

#include "platform/hex_digit.h"

#include <charconv>

namespace lumetta {
int32_t Profile::getProfileInt(std::string_view section, std::string_view name,
                               int32_t defaultValue) const {
    const std::optional<std::string> text = readText(section, name);
    if (!text || text->empty()) {
        return defaultValue;
    }
    int32_t value = 0;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        return defaultValue;
    }
    return value;
}

std::string Profile::getProfileString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const {
    std::optional<std::string> text = readText(section, name);
    return text ? std::move(*text) : std::string(defaultValue);
}

std::optional<std::string> Profile::getProfileBinary(std::string_view section,
                                                     std::string_view name) const {
    const std::optional<std::string> text = readText(section, name);
    if (!text || text->size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text->size() / 2);
    for (std::size_t i = 0; i < text->size(); i += 2) {
        const int high = hexDigitValue((*text)[i]);
        const int low = hexDigitValue((*text)[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

void Profile::writeProfileInt(std::string_view section, std::string_view name, int32_t value) {
    writeText(section, name, std::to_string(value));
}

void Profile::writeProfileString(std::string_view section, std::string_view name,
                                 std::string_view value) {
    writeText(section, name, value);
}

void Profile::writeProfileBinary(std::string_view section, std::string_view name,
                                 std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    writeText(section, name, text);
}

} // namespace lumetta
