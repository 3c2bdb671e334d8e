// Profile: the per-user store of named values, grouped in sections, that the
// settings store and the URL-history lists read and write.
//
// A profile holds text values. The typed accessors below give every
// implementation the same encoding:
//   integer: decimal text of the signed 32-bit value ("-1", "500");
//   string:  the bytes as they are (an implementation that writes a file must
//            keep every byte, newlines and NUL included);
//   binary:  hexadecimal text, two lower-case digits per byte, first byte
//            first ("01000000" for the bytes 1 0 0 0).
// A read gives the default when the value is missing or its text is not of
// the asked type (a hand-edited "abc" where a number belongs), so a damaged
// profile never stops a caller.
//
// Writes may be buffered: flush() makes every write so far durable. Section
// and value names are compared byte for byte, letter case included. A
// section may name a subsection with a backslash ("History\URLS").
// A profile is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

class Profile {
public:
    virtual ~Profile() = default;

    // The text of a value, or nothing when the section or value is missing.
    virtual std::optional<std::string> readText(std::string_view section,
                                                std::string_view name) const = 0;

    // Sets a value, creating its section when needed.
    virtual void writeText(std::string_view section, std::string_view name,
                           std::string_view value) = 0;

    // Removes the section with all its values, and every section below it
    // ("History" takes "History\URLS" with it).
    virtual void removeSection(std::string_view section) = 0;

    // Makes the writes so far durable; false when they could not be kept
    // (they stay pending, so a later flush may still keep them).
    virtual bool flush() = 0;

    int32_t getProfileInt(std::string_view section, std::string_view name,
                          int32_t defaultValue) const;
    std::string getProfileString(std::string_view section, std::string_view name,
                                 std::string_view defaultValue) const;
    // The bytes of a binary value; nothing when it is missing or not valid
    // hexadecimal text.
    std::optional<std::string> getProfileBinary(std::string_view section,
                                                std::string_view name) const;

    void writeProfileInt(std::string_view section, std::string_view name, int32_t value);
    void writeProfileString(std::string_view section, std::string_view name,
                            std::string_view value);
    void writeProfileBinary(std::string_view section, std::string_view name,
                            std::string_view bytes);

protected:
    Profile() = default;
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;
};

} // namespace lumetta
