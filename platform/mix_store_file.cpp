#include "platform/mix_store_file.hpp"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/mix_json.hpp"
#include "platform/user_file.hpp"
#include "worksheet/text_fit.hpp"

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
    const std::string shown = shown_path(file_);
    const KeptAside kept = keep_aside(file_);
    if (kept.status) {
        return {{},
                fit_line("保存自选组合的文件 " + shown + " " + why + "，已改名为 " +
                             kept.aside.filename().string() + " 留在原处。",
                         shown) +
                    "\n" + std::string(kStartsEmpty)};
    }
    const std::string cause = kept.status.message();
    blocked_ = "保存自选组合的文件 " + shown + " " + why + "，也无法改名（" + cause +
               "），为免覆盖它，组合没有保存";
    return {{},
            fit_line("保存自选组合的文件 " + shown + " " + why + "，也无法改名（" + cause + "）。",
                     shown) +
                "\n它保持原样，本次新建的组合不会保存。" + std::string(kStartsEmpty)};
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
