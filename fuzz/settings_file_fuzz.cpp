// The settings reader on any bytes: what it reads is written and read back
// as the same sections and values, the escaping gives back every byte, and
// a value stored through a settings file is read back whatever the file
// held before.
#include "fuzz_entries.h"
#include "fuzz_scratch.h"

#include "job/profile_ini.h"

#include <fstream>

namespace lumetta::fuzz {
namespace {

bool sameSections(const ProfileSections& a, const ProfileSections& b) {
    const auto& x = a.sections();
    const auto& y = b.sections();
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].name != y[i].name || x[i].values != y[i].values) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FuzzSettingsFile(std::string_view input) {
    const std::string escaped = EscapeIniText(input);
    if (UnescapeIniText(escaped) != input) {
        return "escaped text does not unescape to itself";
    }
    if (escaped.find_first_of("\r\n=;[]") != std::string::npos) {
        return "escaped text keeps a byte that the file format reads";
    }

    const ProfileSections read = ParseIniText(input);
    const ProfileSections again = ParseIniText(FormatIniText(read));
    if (!sameSections(read, again)) {
        return "settings written from what was read read differently";
    }

    const std::string path = FuzzScratchFolder() + "/Lumetta.conf";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    const std::string_view value = input.substr(0, input.size() / 2);
    {
        IniProfile profile(path);
        profile.writeText("Fuzz\\Section", "Value", value);
        if (!profile.flush()) {
            return "a settings file could not be written";
        }
    }
    const IniProfile stored(path);
    if (stored.readText("Fuzz\\Section", "Value") != value) {
        return "a value written to a settings file is not read back";
    }
    return {};
}

} // namespace lumetta::fuzz
