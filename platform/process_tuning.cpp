#include "platform/process_tuning.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tovimo {

void tune_allocator() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)  // glibc's mallopt
    // Free memory stays with the process up to 64 MiB rather than going back
    // after every buffer (the larger part of the gain), and blocks below
    // 32 MiB, the zlib buffers among them, come from the heap instead of
    // mappings of their own. A command's workbook stays far below both.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace tovimo
