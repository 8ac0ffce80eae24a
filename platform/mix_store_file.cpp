#include "platform/mix_store_file.hpp"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/mix_json.hpp"
#include "platform/user_file.hpp"

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// The page starts empty in every case below; t1 has three lines of 90 columns.
constexpr std::string_view kStartsEmpty = "自选组合页先从空白开始。";

}  // namespace

MixStoreFile::MixStoreFile(fs::path file) : file_(std::move(file)) {}

LoadedMixes MixStoreFile::load() {
    kept_.clear();
    blocked_.clear();
    std::error_code error;
    // No file yet (nor maybe its folder): nothing saved so far.
    if (fs::symlink_status(file_, error).type() == fs::file_type::not_found) return {};

    std::string why;
    if (const std::optional<std::string> text = read_user_file(file_, why)) {
        if (std::optional<MixesDocument> document = parse_mixes(*text)) {
            kept_ = std::move(document->kept);
            return {std::move(document->mixes), {}};
        }
        why = "内容已损坏";
    }

    // Kept aside under a name of its own, so a save never writes over it.
    DamagedFile damaged = set_damaged_aside(
        file_, why,
        {.file = "保存自选组合的文件",
         .moved_then = kStartsEmpty,
         .kept_then = "它保持原样，本次新建的组合不会保存。自选组合页先从空白开始。",
         .not_saved = "组合没有保存"});
    blocked_ = std::move(damaged.blocked);
    return {{}, std::move(damaged.notice)};
}

Status MixStoreFile::save(const std::vector<Mix>& mixes) {
    if (!blocked_.empty()) return Status::failure(blocked_, shown_path(file_));
    const std::string text = mixes_text(mixes, kept_);
    // Read back as the next start will read it: whole, and the same mixes.
    return save_user_file(file_, text, [&text](const std::string& back) {
        const std::optional<MixesDocument> document = parse_mixes(back);
        return document && mixes_text(document->mixes, document->kept) == text;
    });
}

}  // namespace tovimo
