#include "worksheet/generation_files.hpp"

#include <utility>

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
    if (!placed_) (void)put_back();
}

Status GenerationFiles::set_aside() {
    // All are checked first, so a file that is in the way usually changes nothing at all.
    for (const GenerationFile& file : list_) {
        if (auto s = files_.check_replaceable(file.name); !s) return s;
    }
    // One can still become busy after its check: the rename aside is the last word.
    for (const GenerationFile& file : list_) {
        bool there = false;
        if (auto s = files_.set_aside(file.name, there); !s) {
            (void)put_back();
            return s;
        }
        if (there) aside_.push_back(file.name);
    }
    return Status::success();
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

Status GenerationFiles::workbook_placed() {
    placed_ = true;
    return drop();
}

Status GenerationFiles::drop() {
    Status first = Status::success();
    for (const std::string& name : aside_) {
        if (auto s = files_.drop_aside(name); !s && first) first = s;
    }
    aside_.clear();
    return first;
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

std::string foreign_file_reason(std::string_view file, std::string_view what) {
    return file_part(file) + " 是一个" + std::string(what) +
           "，不是本程序的文件：请移走它后再点一次";
}

}  // namespace tovimo
