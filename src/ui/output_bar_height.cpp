/*
 * Converts a stored worker count index into a pixel height through the THREAD_COUNTS table.
 */
#include "ui/output_bar_height.h"

#include "job/option_tables.h"
#include "job/system_options.h"
#include "ui/progress_grid_view.h"

#include <algorithm>

namespace lumetta::ui {

int outputBarHeight(int32_t THREAD_NUM) {
    const bool inside = THREAD_NUM >= 0 && THREAD_NUM < static_cast<int32_t>(THREAD_COUNTS.size());
    // The cap at 1 leaves only entries 0 and 1: a stored index of 2 inside the table reads entry
    // 1.
    const int32_t index = std::min(inside ? THREAD_NUM : DEFAULT_THREAD_NUM, 1);
    return THREAD_COUNTS[static_cast<std::size_t>(index)] * GRID_ROW_HEIGHT + 50;
}

} // namespace lumetta::ui
