#pragma once

#include <cstddef>
#include <string>

#include "worksheet/status.hpp"

namespace tovimo {

// Reads a written .xlsx package back before it may replace anything: the
// parts a workbook of `worksheets` sheets needs are there, every part
// inflates to the size and CRC-32 its entry records, and every XML part ends
// with the end of its root element (a part written onto a full disk comes
// out empty or cut off, with a checksum that is right for what is there).
// `path` is opened with the C library's fopen. A failure names the first bad
// part, e.g. "工作簿写得不完整（xl/worksheets/sheet3.xml 被截断）".
Status check_xlsx_package(const std::string& path, std::size_t worksheets);

}  // namespace tovimo
