#include "core/folder_messages.hpp"

namespace tovimo {

namespace {

std::string_view last_part(std::string_view folder) {
    const std::size_t slash = folder.find_last_of("/\\");
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

std::string folder_blocked_reason(std::string_view folder, bool link) {
    return std::string(folder) + " 不是文件夹，而是一个名为“" + std::string(last_part(folder)) +
           (link ? "”的链接" : "”的文件") + "，请把它改名或移走";
}

std::string folder_blocked_notice(std::string_view folder, bool link) {
    return "题目无法保存：" + folder_blocked_reason(folder, link) +
           "\n改名或移走以后不必重新打开本程序，直接按题型按钮出题即可。";
}

std::string folder_not_opened(std::string_view folder, std::string_view why) {
    return "无法打开文件夹 " + std::string(folder) + "：" + std::string(why);
}

}  // namespace tovimo
