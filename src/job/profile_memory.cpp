#include "job/profile_memory.h"

namespace lumetta {

std::optional<std::string> MemoryProfile::readText(std::string_view section,
                                                   std::string_view name) const {
    return contents_.read(section, name);
}

void MemoryProfile::writeText(std::string_view section, std::string_view name,
                              std::string_view value) {
    contents_.write(section, name, value);
}

void MemoryProfile::removeSection(std::string_view section) {
    contents_.removeSection(section);
}

bool MemoryProfile::flush() {
    ++flushes_;
    return true;
}

} // namespace lumetta
