#include "job/profile_sections.h"

#include <algorithm>

namespace lumetta {

ProfileSections::Section* ProfileSections::find(std::string_view section) {
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const Section& s) { return s.name == section; });
    return found == sections_.end() ? nullptr : &*found;
}

const ProfileSections::Section* ProfileSections::find(std::string_view section) const {
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const Section& s) { return s.name == section; });
    return found == sections_.end() ? nullptr : &*found;
}

std::optional<std::string> ProfileSections::read(std::string_view section,
                                                 std::string_view name) const {
    const Section* s = find(section);
    if (s == nullptr) {
        return std::nullopt;
    }
    for (const auto& [key, text] : s->values) {
        if (key == name) {
            return text;
        }
    }
    return std::nullopt;
}

void ProfileSections::addSection(std::string_view section) {
    if (find(section) == nullptr) {
        sections_.push_back(Section{std::string(section), {}});
    }
}

void ProfileSections::write(std::string_view section, std::string_view name,
                            std::string_view value) {
    addSection(section);
    Section& s = *find(section);
    for (auto& [key, text] : s.values) {
        if (key == name) {
            text = value;
            return;
        }
    }
    s.values.emplace_back(std::string(name), std::string(value));
}

void ProfileSections::removeSection(std::string_view section) {
    std::erase_if(sections_, [&](const Section& s) {
        std::string_view name = s.name;
        return name == section || (name.size() > section.size() && name.starts_with(section) &&
                                   name[section.size()] == '\\');
    });
}

} // namespace lumetta
