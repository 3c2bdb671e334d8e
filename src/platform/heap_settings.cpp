#include "platform/heap_settings.h"

#include <malloc.h>

namespace lumetta {

void KeepLargeBlocksSeparate() {
    // Setting the threshold also turns off its automatic rise.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BLOCK_BYTES));
}

} // namespace lumetta
