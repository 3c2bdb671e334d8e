// The value tables that SystemOptions indexes into.
//
// SystemOptions stores positions in these tables, not the values themselves,
// so that the options pages can offer a fixed list of choices.
#pragma once

#include <array>
#include <cstdint>

namespace lumetta {

// Worker threads per crawl session, indexed by THREAD_NUM.
inline constexpr std::array<int32_t, 5> THREAD_COUNTS{3, 5, 7, 10, 20};

// Connection time-outs in milliseconds, indexed by CONNECT_WAIT_TIME.
inline constexpr std::array<int32_t, 7> CONNECT_TIMEOUTS{400, 800, 1200, 1600, 2000, 4000, 10000};

// Connection attempts, indexed by CONNECT_TRY.
inline constexpr std::array<int32_t, 5> CONNECT_RETRIES{1, 3, 5, 10, 20};

// The entry of `table` at `index`; an index outside the table (a hand-edited
// profile, say) gives the entry at `fallbackIndex` instead, so a stored value
// can never make the program read outside a table. `fallbackIndex` must lie
// inside the table.
template <std::size_t N>
constexpr int32_t tableValue(const std::array<int32_t, N>& table, int32_t index,
                             int32_t fallbackIndex) {
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < N;
    return table[static_cast<std::size_t>(inside ? index : fallbackIndex)];
}

} // namespace lumetta
