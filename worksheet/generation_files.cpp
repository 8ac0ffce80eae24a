#include "worksheet/generation_files.hpp"

#include <utility>

#include "worksheet/text_fit.hpp"

namespace tovimo {

std::string file_part(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

std::string workbook_file_name(std::string_view path_stem) {
    return std::string(path_stem) + ".xlsx";
}

GenerationFiles::GenerationFiles(SpreadsheetAutomation& files, std::vector<GenerationFile> list)
    : files_(files), list_(std::move(list)) {}

GenerationFiles::~GenerationFiles() {
    if (!swapped_) {
        (void)put_back();
        // Ended before its workbook stood: what was kept is what stands again.
        files_.unkeep_earlier(kept_in_);
    }
    if (staged_) files_.unstage();
}

Status GenerationFiles::prepare() {
    std::vector<std::string> names;
    for (const GenerationFile& file : list_) names.push_back(file.name);
    // What a generation ended by KILL or a power cut left comes back first.
    std::vector<std::string> back;
    if (auto s = files_.settle(names, back); !s) return s;
    // All are checked first, so a file that is in the way changes nothing at all.
    for (const GenerationFile& file : list_) {
        if (auto s = files_.check_replaceable(file.name); !s) return s;
    }
    if (auto s = files_.stage(names); !s) return s;
    staged_ = true;
    return Status::success();
}

Status GenerationFiles::swap() {
    // One can still become busy after its check: the rename aside is the last word.
    for (const GenerationFile& file : list_) {
        bool there = false;
        if (auto s = files_.set_aside(file.name, there); !s) {
            (void)put_back();
            return s;
        }
        if (there) aside_.push_back(file.name);
    }
    // The earlier files are kept before any new one takes a name: one that
    // cannot be kept changes nothing.
    if (auto s = files_.keep_earlier(aside_, kept_in_); !s) {
        (void)put_back();
        return s;
    }
    bool placed = false;
    if (auto s = files_.place(list_.front().name, placed); !s || !placed) {
        (void)put_back();
        files_.unkeep_earlier(kept_in_);
        kept_in_.clear();
        // Staged whole and then gone (another program removed it): nothing changed.
        const std::string& name = list_.front().name;
        return s ? Status::failure(file_part(name) + " 写好后不见了，原来的文件没有动：请再点一次",
                                   file_part(name))
                 : s;
    }
    swapped_ = true;
    placed_.push_back(list_.front().name);
    for (std::size_t i = 1; i < list_.size(); ++i) {
        if (auto s = files_.place(list_[i].name, placed); !s) {
            if (left_over_) left_over_ = s;
        } else if (placed) {
            placed_.push_back(list_[i].name);
        }
    }
    // The workbook's earlier file goes last: until then the others are known
    // to belong to the same swap.
    while (!aside_.empty()) {
        const std::string name = std::move(aside_.back());
        aside_.pop_back();
        if (auto s = files_.drop_aside(name); !s && left_over_) left_over_ = s;
    }
    files_.unstage();
    staged_ = false;
    if (!kept_in_.empty()) files_.prune_earlier();
    return Status::success();
}

bool GenerationFiles::placed(std::string_view name) const {
    for (const std::string& placed : placed_) {
        if (placed == name) return true;
    }
    return false;
}

Status GenerationFiles::put_back() {
    Status first = Status::success();
    // The last set aside comes back first, so the workbook is back last.
    while (!aside_.empty()) {
        const std::string name = std::move(aside_.back());
        aside_.pop_back();
        if (auto s = files_.put_back(name); !s && first) first = s;
    }
    return first;
}

std::string files_back_line(const std::vector<std::string>& files) {
    if (files.empty()) return "";
    // One line of the box: the first file, and how many came back with it.
    std::string line = "上次生成没有做完，原来的文件已放回原处：" + files.front();
    if (files.size() > 1) line += " 等 " + std::to_string(files.size()) + " 个文件";
    return fit_line(line, files.front());
}

std::string busy_file_reason(std::string_view file) {
    // A workbook is held by a spreadsheet program; a PDF by a reader, which one no one knows.
    const bool workbook = file.ends_with(".xlsx");
    return file_part(file) + (workbook ? " 正在被其他程序（WPS 或 Excel）打开" : " 正在被其他程序打开") +
           "，请关闭它后再点一次";
}

std::string read_only_file_reason(std::string_view file) {
    return file_part(file) + " 是只读文件，不能替换：请去掉它的只读属性后再点一次";
}

std::string not_yours_file_reason(std::string_view file) {
    return file_part(file) + " 不允许你修改（它属于别的用户），不能替换：请移走它后再点一次";
}

std::string foreign_file_reason(std::string_view file, std::string_view what) {
    return file_part(file) + " 是一个" + std::string(what) +
           "，不是本程序的文件：请移走它后再点一次";
}

}  // namespace tovimo
