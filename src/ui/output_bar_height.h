// The docked height of the output bar, which holds the progress grid: room
// for the rows of three workers when the stored worker count is the
// smallest, for five rows at every larger count (more rows scroll).
#pragma once

#include <cstdint>

namespace lumetta::ui {

// The height in pixels for the stored worker count index THREAD_NUM; an
// index outside the worker count table counts as the default index.
int outputBarHeight(int32_t THREAD_NUM);

} // namespace lumetta::ui
