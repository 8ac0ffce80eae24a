#include "platform/user_file.hpp"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/limited_json.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace fs = std::filesystem;

namespace {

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

std::string shown_path(const fs::path& path) {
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

std::optional<std::string> read_user_file(const fs::path& file, std::string& why) {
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

KeptAside keep_aside(const fs::path& file) {
    const std::string stem = file.filename().string() + ".damaged-" + today();
    fs::path aside = file.parent_path() / stem;
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(aside, error)) && n < 1000; ++n)
        aside = file.parent_path() / (stem + "-" + std::to_string(n));
    fs::rename(file, aside, error);
    if (error) return {Status::failure(cause_of(error)), {}};
    return {Status::success(), aside};
}

DamagedFile set_damaged_aside(const fs::path& file, const std::string& why,
                              const DamagedFileTexts& texts) {
    const std::string shown = shown_path(file);
    const std::string head = std::string(texts.file) + " " + shown + " " + why;
    const KeptAside kept = keep_aside(file);
    if (kept.status) {
        return {
            fit_line(head + "，已改名为 " + kept.aside.filename().string() + " 留在原处。", shown) +
                "\n" + std::string(texts.moved_then),
            {}};
    }
    const std::string cause = kept.status.message();
    return {fit_line(head + "，也无法改名（" + cause + "）。", shown) + "\n" +
                std::string(texts.kept_then),
            head + "，也无法改名（" + cause + "），为免覆盖它，" + std::string(texts.not_saved)};
}

Status save_user_file(const fs::path& file, const std::string& text,
                      const std::function<bool(const std::string&)>& reads_back) {
    const fs::path folder = file.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        const std::string shown = shown_path(folder);
        return Status::failure("无法创建文件夹 " + shown + "：" + cause_of(error), shown);
    }
    const std::string target = shown_path(file);
    const auto failed = [&](const Status& why) {
        return Status::failure("无法保存 " + target + "：" + why.message(), target);
    };
    AtomicFile out;
    if (Status s = out.begin(target); !s) return failed(s);
    if (Status s = write_all(out.content_path(), text); !s) {
        if (Status room = out.check_room(text.size()); !room) return failed(room);
        return failed(s);
    }
    const std::optional<std::string> back = read_back(out.content_path());
    if (!back || !reads_back(*back)) return failed(Status::failure("写入后读回的内容不对"));
    if (Status s = out.commit(); !s) return failed(s);
    return Status::success();
}

}  // namespace tovimo
