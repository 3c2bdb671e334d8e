#include "job/url_history.h"

#include <algorithm>

namespace lumetta {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string entryName(std::size_t index) {
    return "#" + std::to_string(index);
}

} // namespace

void UrlHistoryList::setHistorySection(std::string_view section, int32_t maximum) {
    section_ = section;
    maximum_ = maximum;
}

void UrlHistoryList::loadHistoryList(const Profile& profile) {
    entries_.clear();
    const int32_t count = profile.getProfileInt(section_, "Count", 0);
    for (int32_t i = 0; i < count && i < maximum_; ++i) {
        std::string entry = profile.getProfileString(section_, entryName(i), "");
        if (!entry.empty()) {
            entries_.push_back(std::move(entry));
        }
    }
}

void UrlHistoryList::addCurrentText(std::string_view text) {
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& entry) {
        return equalIgnoringCase(entry, text);
    });
    if (same != entries_.end()) {
        entries_.erase(same);
    }
    if (!text.empty()) {
        entries_.insert(entries_.begin(), std::string(text));
    }
    const std::size_t keep = maximum_ > 0 ? static_cast<std::size_t>(maximum_) : 0;
    if (entries_.size() > keep) {
        entries_.resize(keep);
    }
}

void UrlHistoryList::appendEntry(std::string_view text) {
    entries_.emplace_back(text);
}

bool UrlHistoryList::saveHistoryList(Profile& profile) const {
    profile.removeSection(section_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        profile.writeProfileString(section_, entryName(i), entries_[i]);
    }
    profile.writeProfileInt(section_, "Count", static_cast<int32_t>(entries_.size()));
    return profile.flush();
}

} // namespace lumetta
