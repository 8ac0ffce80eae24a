#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "worksheet/spreadsheet_automation.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// One file of a generation, named as written ("C:/数学题/10以内加法100题答案.xlsx").
struct GenerationFile {
    std::string name;
    // A new file is written under this name in this generation; otherwise an
    // old file of the name has to go, as it belongs to other problems.
    bool written = false;
};

// The workbook's file name for a path stem: the stem + ".xlsx".
std::string workbook_file_name(std::string_view path_stem);

// The files of one generation (the workbook first, then its key, then any
// PDFs), changed all together or not at all.
//
//     GenerationFiles files(spreadsheet, list);
//     if (auto s = files.prepare(); !s) return s;  // nothing has changed
//     ... save the workbook, its key, the PDFs: each waits under its staged name ...
//     if (auto s = files.swap(); !s) return s;     // nothing has changed
//     // the new files stand; the earlier ones are gone (files.left_over())
//
// Every earlier file is checked before anything is written. Each new file is
// written whole and checked aside; only then are the earlier files set aside
// and the new ones put in their place, the workbook first, so the earlier
// files are out of sight for a few renames only. Once the workbook stands the
// earlier files go, also those with no new file (a key beside a workbook is
// that workbook's key or there is none), kept together in a folder of
// earlier generations before the new ones take their names. Whatever way the generation ends
// before that, the destructor puts them back and removes the staged files.
// What an ended generation of the name left is settled by prepare().
class GenerationFiles {
  public:
    GenerationFiles(SpreadsheetAutomation& files, std::vector<GenerationFile> list);
    GenerationFiles(const GenerationFiles&) = delete;
    GenerationFiles& operator=(const GenerationFiles&) = delete;
    ~GenerationFiles();

    // Settles what an ended generation left, checks every file and stages
    // them all. On a failure the status names the file and says what to do.
    Status prepare();
    // Sets the earlier files aside, puts the staged ones in place, then lets
    // the earlier ones go. A failure before the workbook stands changes
    // nothing (what was set aside is back); a failure after it is kept in
    // left_over().
    Status swap();
    // Whether the new file of this name took its place.
    bool placed(std::string_view name) const;
    // An earlier file that could not go, or a new one that could not take
    // its place once the workbook stood; success otherwise.
    const Status& left_over() const { return left_over_; }
    // Where the earlier files were kept ("C:/数学题/以前/…"); "" when there were none.
    const std::string& kept_in() const { return kept_in_; }

    const std::vector<GenerationFile>& list() const { return list_; }

  private:
    Status put_back();

    SpreadsheetAutomation& files_;
    std::vector<GenerationFile> list_;
    std::vector<std::string> aside_;   // names whose old file is aside, in order
    std::vector<std::string> placed_;  // names whose new file stands
    bool staged_ = false;
    bool swapped_ = false;
    std::string kept_in_;
    Status left_over_ = Status::success();
};

// The line t1 gives at start-up for the files whose earlier content came back
// from a generation ended midway; "" for none.
std::string files_back_line(const std::vector<std::string>& files);

// The lines t1 gives when a file of the generation cannot be replaced or
// removed: which file, why, and what to do, on one line. `file` is the name
// as written; the lines name only the file itself (file_part), which is the
// part a status shortens when the line is too long for the box.
std::string file_part(std::string_view file);
std::string busy_file_reason(std::string_view file);
std::string read_only_file_reason(std::string_view file);
// A file the user may not write (another user's).
std::string not_yours_file_reason(std::string_view file);
// `what`: "链接", "文件夹" or "特殊文件".
std::string foreign_file_reason(std::string_view file, std::string_view what);

}  // namespace tovimo
