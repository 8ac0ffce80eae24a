#include "platform/output_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/folder_messages.hpp"
#include "platform/system_cause.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kDrive = "C:/";

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::filesystem::path(home);
    return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path real_path(std::string_view text) {
#ifdef _WIN32
    return utf8_path(text);
#else
    if (text.starts_with(kDrive)) return home_folder() / utf8_path(text.substr(kDrive.size()));
    return utf8_path(text);
#endif
}

std::filesystem::path workbook_file(std::string_view path_stem) {
    std::filesystem::path file = real_path(path_stem);
    file += ".xlsx";
    return file;
}

namespace {

// Makes the output folder when nothing stands at its path; a failure names
// the folder as `shown`.
Status make_output_folder(const std::string& shown) {
    const std::filesystem::path folder = real_path(kOutputFolderText);
    std::error_code ec;
    // symlink_status: a dangling link also counts as something standing there.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec)))
        return Status::success();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return Status::failure("无法创建输出文件夹 " + shown + "：" + errno_cause(ec.value()),
                               shown);
    }
    return Status::success();
}

}  // namespace

// At start-up the program ends on this failure, on stderr: the real path helps there.
Status ensure_output_folder() { return make_output_folder(real_path(kOutputFolderText).string()); }

std::string shown_output_folder() { return std::string(kOutputFolderText); }

bool output_folder_blocked() {
    const std::filesystem::path folder = real_path(kOutputFolderText);
    std::error_code ec;
    const auto standing = std::filesystem::symlink_status(folder, ec);
    if (!std::filesystem::exists(standing)) return false;
    return !std::filesystem::is_directory(std::filesystem::status(folder, ec));
}

bool output_folder_is_link() {
    std::error_code ec;
    return std::filesystem::is_symlink(
        std::filesystem::symlink_status(real_path(kOutputFolderText), ec));
}

Status prepare_output_folder() {
    if (output_folder_blocked())
        return Status::failure(folder_blocked_reason(shown_output_folder(), output_folder_is_link()));
    // Said in the status box, which writes the folder one way only.
    return make_output_folder(shown_output_folder());
}

}  // namespace tovimo
