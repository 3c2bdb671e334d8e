// ProfileSections: the contents of a profile held in memory, in order: the
// sections in the order they were first created, the values of each section
// in the order they were first written. Overwriting a value keeps its place,
// so a file rewritten from these contents keeps its layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta {

class ProfileSections {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values; // name, text
    };

    std::optional<std::string> read(std::string_view section, std::string_view name) const;
    void write(std::string_view section, std::string_view name, std::string_view value);
    // Creates the section, empty, when it does not exist yet.
    void addSection(std::string_view section);
    // Removes the section and every section whose name starts with
    // `section` followed by a backslash.
    void removeSection(std::string_view section);

    const std::vector<Section>& sections() const { return sections_; }

private:
    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;

    std::vector<Section> sections_;
};

} // namespace lumetta
