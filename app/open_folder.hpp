#pragma once

#include <QString>

#include "worksheet/status.hpp"

namespace tovimo {

// "打开文件夹": the output folder (made again if it has gone) in the desktop's
// file manager, through xdg-open. A failure says why, for t1.
Status open_output_folder();

// The button's tooltip: the folder as it really is on this computer
// ("打开 /home/…/数学题"), since the window's texts call it "C:/数学题".
QString open_folder_tooltip();

}  // namespace tovimo
