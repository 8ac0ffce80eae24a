#include "platform/mix_store_file.hpp"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/atomic_file.hpp"
#include "platform/limited_json.hpp"
#include "platform/mix_json.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// The page starts empty in every case below; t1 has three lines of 90 columns.
constexpr std::string_view kStartsEmpty = "自选组合页先从空白开始。";

std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

std::string cause_of(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "没有权限";
    if (error == std::errc::no_space_on_device) return "磁盘已满";
    if (error == std::errc::read_only_file_system) return "磁盘是只读的";
    if (error == std::errc::not_a_directory) return "有同名的文件挡住了文件夹";
    return error.message();
}

// The whole file, or why it cannot be read.
std::optional<std::string> read_whole(const fs::path& file, std::string& why) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::none) {
        why = "无法读取（" + cause_of(error) + "）";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        why = "它不是一个文件";
        return std::nullopt;
    }
    // Never more than one byte past the limit: a bigger file is damaged anyway.
    std::ifstream in(file, std::ios::binary);
    std::string text(kJsonMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || (!in && !in.eof())) {
        why = "无法读取";
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// "2026-12-16", the local date.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A name beside the file that nothing holds yet: "mixes.json.damaged-<date>",
// then "-2", "-3"... for a second damaged file on one day.
fs::path aside_name(const fs::path& file) {
    const std::string stem = file.filename().string() + ".damaged-" + today();
    fs::path aside = file.parent_path() / stem;
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(aside, error)) && n < 1000; ++n)
        aside = file.parent_path() / (stem + "-" + std::to_string(n));
    return aside;
}

Status write_all(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return Status::failure("无法写入");
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed ? Status::success() : Status::failure("写入失败");
}

std::optional<std::string> read_back(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    return text;
}

}  // namespace

MixStoreFile::MixStoreFile(fs::path file) : file_(std::move(file)) {}

LoadedMixes MixStoreFile::load() {
    kept_.clear();
    blocked_.clear();
    std::error_code error;
    // No file yet (nor maybe its folder): nothing saved so far.
    if (fs::symlink_status(file_, error).type() == fs::file_type::not_found) return {};

    std::string why;
    if (const std::optional<std::string> text = read_whole(file_, why)) {
        if (std::optional<MixesDocument> document = parse_mixes(*text)) {
            kept_ = std::move(document->kept);
            return {std::move(document->mixes), {}};
        }
        why = "内容已损坏";
    }

    // Kept aside under a name of its own, so a save never writes over it.
    const std::string shown = utf8_of(file_);
    const fs::path aside = aside_name(file_);
    fs::rename(file_, aside, error);
    if (!error) {
        return {{},
                fit_line("保存自选组合的文件 " + shown + " " + why + "，已改名为 " +
                             aside.filename().string() + " 留在原处。",
                         shown) +
                    "\n" + std::string(kStartsEmpty)};
    }
    blocked_ = "保存自选组合的文件 " + shown + " " + why + "，也无法改名（" + cause_of(error) +
               "），为免覆盖它，组合没有保存";
    return {{},
            fit_line("保存自选组合的文件 " + shown + " " + why + "，也无法改名（" +
                         cause_of(error) + "）。",
                     shown) +
                "\n它保持原样，本次新建的组合不会保存。" + std::string(kStartsEmpty)};
}

Status MixStoreFile::save(const std::vector<Mix>& mixes) {
    if (!blocked_.empty()) return Status::failure(blocked_, utf8_of(file_));
    const fs::path folder = file_.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        const std::string shown = utf8_of(folder);
        return Status::failure("无法创建文件夹 " + shown + "：" + cause_of(error), shown);
    }

    const std::string target = utf8_of(file_);
    const std::string text = mixes_text(mixes, kept_);
    const auto failed = [&](const Status& why) {
        return Status::failure("无法保存 " + target + "：" + why.message(), target);
    };
    AtomicFile file;
    if (Status s = file.begin(target); !s) return failed(s);
    if (Status s = write_all(file.content_path(), text); !s) {
        if (Status room = file.check_room(text.size()); !room) return failed(room);
        return failed(s);
    }
    // Read back as the next start will read it: whole, and the same mixes.
    const std::optional<std::string> back = read_back(file.content_path());
    const std::optional<MixesDocument> document =
        back ? parse_mixes(*back) : std::optional<MixesDocument>{};
    if (!document || mixes_text(document->mixes, document->kept) != text)
        return failed(Status::failure("写入后读回的内容不对"));
    if (Status s = file.commit(); !s) return failed(s);
    return Status::success();
}

}  // namespace tovimo
