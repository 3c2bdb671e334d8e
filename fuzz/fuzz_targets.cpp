#include "fuzz_entries.h"

#include <array>

namespace lumetta::fuzz {

std::span<const FuzzTarget> FuzzTargets() {
    static constexpr std::array<FuzzTarget, 8> targets{{
        {"html_scanner", FuzzHtmlScanner},
        {"url_naming", FuzzUrlNaming},
        {"page_rewriting", FuzzPageRewriting},
        {"text_renderer", FuzzTextRenderer},
        {"job_file", FuzzJobFile},
        {"history_file", FuzzHistoryFile},
        {"settings_file", FuzzSettingsFile},
        {"chm_project", FuzzChmProject},
    }};
    return targets;
}

} // namespace lumetta::fuzz
