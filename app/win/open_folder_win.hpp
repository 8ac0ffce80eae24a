#pragma once

#include <windows.h>

#include "worksheet/status.hpp"

namespace tovimo::win32 {

// "打开文件夹": the output folder (made again if it has gone) opened by the
// shell, in Explorer on Windows. A failure says why, for t1.
Status open_output_folder(HWND owner);

}  // namespace tovimo::win32
