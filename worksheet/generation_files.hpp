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
//     if (auto s = files.set_aside(); !s) return s;   // nothing has changed
//     if (auto s = save the workbook; !s) { files.put_back(); return s; }
//     files.workbook_placed();                        // the old ones are gone
//     ... write the other files; one that fails is simply missing ...
//
// Every old file is checked before any of them changes; then each is set
// aside under a hidden name beside it. Until the workbook is in place they
// can all come back; once it is, they go for good, so a key beside a workbook
// is that workbook's key or there is none. Whatever way the generation ends
// before that, the destructor puts them back. An old file that an ended
// generation left aside comes back at the next generation of its name, or
// goes when that one's workbook stands.
class GenerationFiles {
  public:
    GenerationFiles(SpreadsheetAutomation& files, std::vector<GenerationFile> list);
    GenerationFiles(const GenerationFiles&) = delete;
    GenerationFiles& operator=(const GenerationFiles&) = delete;
    ~GenerationFiles();

    // Checks every file, then sets each old one aside. On a failure nothing
    // has changed (what was set aside is back) and the status names the file
    // and says what to do.
    Status set_aside();
    // Every file set aside comes back to its name: the workbook was not
    // placed. A failure names a file that stays under its hidden name.
    Status put_back();
    // The new workbook stands: the old files are not coming back, and go at
    // once, so that a generation ended now leaves none of them. A failure
    // names one left over under its hidden name.
    Status workbook_placed();

    const std::vector<GenerationFile>& list() const { return list_; }

  private:
    Status drop();

    SpreadsheetAutomation& files_;
    std::vector<GenerationFile> list_;
    std::vector<std::string> aside_;  // names whose old file is aside, in order
    bool placed_ = false;
};

// The lines t1 gives when a file of the generation cannot be replaced or
// removed: which file, why, and what to do, on one line. `file` is the name
// as written; the lines name only the file itself (file_part), which is the
// part a status shortens when the line is too long for the box.
std::string file_part(std::string_view file);
std::string busy_file_reason(std::string_view file);
std::string read_only_file_reason(std::string_view file);
// `what`: "链接", "文件夹" or "特殊文件".
std::string foreign_file_reason(std::string_view file, std::string_view what);

}  // namespace tovimo
