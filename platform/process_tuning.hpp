#pragma once

// Inline, so every program that saves workbooks gets it on every system
// without a unit of its own to build.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tovimo {

// Sets the C library's allocator for this program, once at start before any
// other work. Saving a workbook takes and frees large zlib buffers for every
// member of the zip file; with glibc's default thresholds each free hands the
// memory back to the system and the next member faults it in again, which
// costs a 40-sheet save about as much as the save itself. Does nothing where
// the C library is not glibc.
inline void tune_allocator() {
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
