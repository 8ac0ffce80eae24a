#pragma once

namespace tovimo {

// Sets the C library's allocator for this program, once at start before any
// other work. Saving a workbook takes and frees large zlib buffers for every
// member of the zip file; with glibc's default thresholds each free hands the
// memory back to the system and the next member faults it in again, which
// costs a 40-sheet save about as much as the save itself. Does nothing where
// the C library is not glibc.
void tune_allocator();

}  // namespace tovimo
