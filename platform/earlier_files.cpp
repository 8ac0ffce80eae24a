/*
 * Puts one generation's files into a folder stamped with their time, takes such a folder away
 * again, and thins out the oldest ones. Keeping links or copies the waiting files and never
 * touches the originals, so a failure is undone by deleting the new folder alone. The folder name
 * it hands back is what undoing needs later. Pruning reads the age from that same name, not from
 * the disk's times, so the name's format ties the functions together.
 */
#include "platform/earlier_files.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/system_cause.hpp"
#ifdef _WIN32
#include "platform/win/win_text.hpp"
#endif

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// Going through u8string makes the bytes count as UTF-8; a plain char string would be read in the
// local code page on Windows.
fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// "2026-12-30 17-45-09": a time as a folder's name (no ":" on Windows).
std::string folder_name(fs::file_time_type time) {
    // The file clock's epoch is up to the library, so the time is brought to the system clock
    // before it becomes a time_t.
    const auto system = std::chrono::file_clock::to_sys(time);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A folder's place in time: its stamp, then the number " (n)" adds.
std::pair<std::string, int> age_of(const std::string& name) {
    // "2026-12-30 17-45-09 (2)" has its " (" at 19 and 23 characters in all, so one character is
    // taken from 21: the pair is the stamp and 2. A name without a number counts as 1 and sorts
    // before it.
    const std::size_t open = name.rfind(" (");
    if (open != std::string::npos && name.ends_with(')')) {
        const std::string number = name.substr(open + 2, name.size() - open - 3);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            return {name.substr(0, open), std::stoi(number)};
    }
    return {name, 1};
}

std::string cause_of(const std::error_code& error) {
#ifdef _WIN32
    // On Windows the system category carries Windows error codes, which are not errno values and
    // need their own lookup.
    if (error.category() == std::system_category())
        return win::system_message(static_cast<unsigned long>(error.value()));
#endif
    return errno_cause(error.value());
}

Status cannot_keep(std::string_view shown, const std::error_code& error) {
    return Status::failure("上次的文件没能移到 " + std::string(shown) + "：" + cause_of(error) +
                               "，所有文件都没有动，请再点一次",
                           std::string(shown));
}

}  // namespace

Status keep_earlier_files(const fs::path& earlier, std::string_view shown,
                          const std::vector<EarlierFile>& files, std::string& folder) {
    folder.clear();
    if (files.empty()) return Status::success();
    std::error_code error;
    // Made here, it goes again on a failure; one there before stays.
    const bool made = !fs::exists(fs::symlink_status(earlier, error));
    fs::create_directories(earlier, error);
    if (error || !fs::is_directory(earlier, error))
        return cannot_keep(shown, error ? error : std::make_error_code(std::errc::not_a_directory));
    // For failures once the parent folder stands. The plain remove takes only an empty folder, so
    // a kept folder must be gone before this is called.
    const auto give_up = [&](std::error_code why) {
        std::error_code ignored;
        if (made) fs::remove(earlier, ignored);
        return cannot_keep(shown, why);
    };
    // The first file alone gives the stamp, so the order of the list matters.
    const fs::file_time_type time = fs::last_write_time(files.front().waiting, error);
    if (error) return give_up(error);
    const std::string stamp = folder_name(time);
    fs::path kept;
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? stamp : stamp + " (" + std::to_string(n) + ")";
        kept = earlier / utf8_path(name);
        if (fs::create_directory(kept, error)) {
            folder = name;
            break;
        }
        // No folder made and no error means the name is taken by a folder; file_exists means the
        // same for the loop. Either way the next number is tried, so a third folder of one stamp
        // ends in " (3)".
        if (error && error != std::errc::file_exists) return give_up(error);
        error.clear();
    }
    for (const EarlierFile& file : files) {
        const fs::path to = kept / utf8_path(file.name);
        fs::create_hard_link(file.waiting, to, error);
        // A file system without links keeps a copy, its mode with it.
        if (error) {
            error.clear();
            // Without options the copy refuses an existing target, so two files of one name fail
            // the whole call instead of one replacing the other.
            fs::copy_file(file.waiting, to, error);
        }
        if (error) {
            // Saved first, because remove_all overwrites the error with its own result.
            const std::error_code why = error;
            fs::remove_all(kept, error);
            folder.clear();
            return give_up(why);
        }
    }
    return Status::success();
}

void unkeep_earlier_files(const fs::path& earlier, const std::string& folder) {
    // An empty name would make the path below the parent itself, and every kept generation would
    // go.
    if (folder.empty()) return;
    std::error_code error;
    fs::remove_all(earlier / utf8_path(folder), error);
    // The folder of earlier generations, if this made it, goes as well.
    fs::remove(earlier, error);
}

void prune_earlier_files(const fs::path& earlier, std::size_t limit) {
    std::error_code error;
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> kept;
    for (fs::directory_iterator it(earlier, error), end; !error && it != end; it.increment(error)) {
        // is_directory follows links, so links are ruled out separately: they neither count
        // towards the limit nor get removed.
        if (!it->is_directory(error) || it->is_symlink(error)) continue;
        kept.push_back({age_of(utf8_of(it->path().filename())), it->path()});
    }
    if (kept.size() <= limit) return;
    // The stamp has fixed-width fields from year to second, so text order is time order; the
    // number is compared as a number, putting " (10)" after " (9)".
    std::sort(kept.begin(), kept.end());
    // With 32 folders and a limit of 30, indexes 0 and 1 go.
    for (std::size_t i = 0; i + limit < kept.size(); ++i) fs::remove_all(kept[i].second, error);
}

}  // namespace tovimo
