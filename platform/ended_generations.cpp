/*
 * Looks through the output folder for files whose names mark them as set aside or not yet in
 * place, and settles the generation each belongs to. The names are first reduced to a set of
 * stems, so several leftovers of one generation are settled once, after the scan is over. Each
 * stem then gives four full names, which are settled under that generation's lock, and the names
 * that came back are returned as the user sees them.
 */
#include "platform/ended_generations.hpp"

#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/name_lock.hpp"
#include "platform/output_folder.hpp"
#include "worksheet/generation_files.hpp"
#include "worksheet/pdf_writer.hpp"

namespace tovimo {

namespace {

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The workbook's stem of a file of a generation: its name less "答案" and the
// extension ("10以内加法100题答案.pdf" -> "10以内加法100题"); "" for any other file.
std::string stem_of(std::string name) {
    // Only one ending and one "答案" are dropped. A name with nothing else in it gives "", which the
    // caller skips.
    for (const std::string_view ending : {".xlsx", ".pdf"}) {
        if (!name.ends_with(ending)) continue;
        name.resize(name.size() - ending.size());
        constexpr std::string_view kKey = "答案";
        if (name.ends_with(kKey)) name.resize(name.size() - kKey.size());
        return name;
    }
    return "";
}

}  // namespace

std::vector<std::string> settle_ended_generations() {
    const std::filesystem::path folder = real_path(kOutputFolderText);
    std::set<std::string> stems;
    std::error_code ec;
    // A folder that can't be opened ends the loop at once, and the result is an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = utf8_text(it->path().filename());
        // The longer prefix goes first, since ".~" matches both: ".~new~10以内加法100题.pdf" would
        // otherwise give the stem "new~10以内加法100题".
        for (const std::string_view prefix : {".~new~", ".~"}) {
            if (!name.starts_with(prefix)) continue;
            if (std::string stem = stem_of(name.substr(prefix.size())); !stem.empty())
                stems.insert(std::move(stem));
            break;
        }
    }
    std::vector<std::string> back;
    for (const std::string& stem : stems) {
        const std::string shown_stem = std::string(kOutputFolderText) + "/" + stem;
        const std::vector<std::string> shown = {
            workbook_file_name(shown_stem), workbook_file_name(shown_stem + "答案"),
            pdf_file_text(shown_stem), pdf_file_text(shown_stem + "答案")};
        std::vector<std::string> paths;
        // Kept in the same order as the shown names, because the indexes that come back are used
        // on those.
        for (const std::string& file : shown) paths.push_back(utf8_text(real_path(file)));
        // A generation under way elsewhere is its own to finish.
        NameLock lock(std::chrono::milliseconds(0));
        if (!lock.hold(paths.front())) continue;
        std::vector<std::size_t> came_back;
        settle_ended_swap(paths, came_back);
        for (const std::size_t i : came_back) back.push_back(shown[i]);
    }
    return back;
}

}  // namespace tovimo
