// MemoryProfile: a profile that lives in memory only, for tests and for runs
// that must not touch the user's settings. flush() always succeeds and
// counts its calls.
#pragma once

#include "job/profile.h"
#include "job/profile_sections.h"

namespace lumetta {

class MemoryProfile : public Profile {
public:
    std::optional<std::string> readText(std::string_view section,
                                        std::string_view name) const override;
    void writeText(std::string_view section, std::string_view name,
                   std::string_view value) override;
    void removeSection(std::string_view section) override;
    bool flush() override;

    const ProfileSections& contents() const { return contents_; }
    int flushCount() const { return flushes_; }

private:
    ProfileSections contents_;
    int flushes_ = 0;
};

} // namespace lumetta
