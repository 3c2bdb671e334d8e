// UrlHistoryList: a most-recent-first list of URLs kept in a profile
// section, the list behind a URL box with history (the widget itself belongs
// to the user interface, which passes its edit text in).
//
// Stored form: the section holds "#0", "#1", ... (one URL each, "#0" the
// most recent) and "Count", the number of values written.
#pragma once

#include "job/profile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// The URL box of the new-download dialogs and the browser's address box.
inline constexpr std::string_view OUTPUT_URL_HISTORY_SECTION = "Select Output URL";
inline constexpr std::string_view BROWSER_URL_HISTORY_SECTION = "History\\URLS";
inline constexpr int32_t URL_HISTORY_MAXIMUM = 16;

class UrlHistoryList {
public:
    // The section the list is kept in and the most entries it keeps (0 or
    // less keeps none).
    void setHistorySection(std::string_view section, int32_t maximum);

    // Replaces the list with the section's entries: "#i" for i from 0 while
    // i < Count and i < the maximum, skipping empty ones.
    void loadHistoryList(const Profile& profile);

    // Puts `text` at the top: the first entry equal to it ignoring ASCII
    // letter case is removed (later equal entries stay), `text` is inserted
    // at the top when it is not empty, and the entries beyond the maximum
    // are dropped from the bottom.
    void addCurrentText(std::string_view text);

    // Appends `text` at the bottom, as it is (an address accepted as a URL).
    void appendEntry(std::string_view text);

    // Rewrites the section: removes it with everything below it, writes
    // every entry from the top as "#<index>", writes "Count", and flushes
    // the profile. False when the flush fails.
    bool saveHistoryList(Profile& profile) const;

    const std::vector<std::string>& entries() const { return entries_; }
    const std::string& section() const { return section_; }
    int32_t maximum() const { return maximum_; }

private:
    std::string section_;
    int32_t maximum_ = URL_HISTORY_MAXIMUM;
    std::vector<std::string> entries_;
};

} // namespace lumetta
