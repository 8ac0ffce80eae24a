#pragma once

#include <string>
#include <string_view>

namespace tovimo {

// What both windows say when a file stands where the output folder should be.
// `folder` is the folder as the user finds it on this system ("C:/数学题" on
// Windows); the file's name is its last part.

// The cause a failing generation gives after "生成失败：": what is in the way
// (a file, or a link: `link`) and what to do about it, on one line.
std::string folder_blocked_reason(std::string_view folder, bool link = false);

// What t1 shows at start instead of the about text: that no workbook can be
// saved, the cause, and that the program need not be started again once the
// file is out of the way.
std::string folder_blocked_notice(std::string_view folder, bool link = false);

// What t1 says when "打开文件夹" cannot show the folder: `why` after the folder.
std::string folder_not_opened(std::string_view folder, std::string_view why);

// Why the file manager did not start, for folder_not_opened().
inline constexpr std::string_view kNoFileManager = "没有找到能打开文件夹的程序";

}  // namespace tovimo
