#pragma once

// What the workbook tests share: a temporary home folder, a recording wrapper
// around the workbook writer, the expected sheets worked out from the cell map,
// and running external programs.

#include <algorithm>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "platform/output_folder.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/key_check.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo::testing {

namespace fs = std::filesystem;

// HOME points at a fresh temporary folder for the life of the fixture, so
// "C:/数学题" is <that folder>/数学题.
class TempHome : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovimo-home-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        setenv("HOME", home_.c_str(), 1);
        // The locks' state folder the test's own too, beside the home, so
        // what a test finds in the home is what the generation left there.
        std::string state = (fs::temp_directory_path() / "tovimo-state-XXXXXX").string();
        ASSERT_NE(mkdtemp(state.data()), nullptr);
        state_ = state;
        const char* old_state = std::getenv("XDG_STATE_HOME");
        old_state_ = old_state ? std::optional<std::string>(old_state) : std::nullopt;
        setenv("XDG_STATE_HOME", state_.c_str(), 1);
        // Start-up's folder step, as the window runs it before any command.
        ASSERT_TRUE(ensure_output_folder().ok());
    }
    void TearDown() override {
        setenv("HOME", old_home_.c_str(), 1);
        if (old_state_) {
            setenv("XDG_STATE_HOME", old_state_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        std::error_code ec;
        if (!state_.empty()) fs::remove_all(state_, ec);
        for (const auto& entry : fs::recursive_directory_iterator(home_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(home_, ec);
        if (!runtime_.empty()) fs::remove_all(runtime_, ec);
    }
    fs::path folder() const { return home_ / fs::path(u8"数学题"); }

    // In a child process of a test run as root: takes on the unprivileged
    // user "nobody", with a runtime folder of its own for the save's lock,
    // so none is made under the machine's temporary folder. Call it before
    // forking; the child then calls become_nobody().
    void prepare_nobody() {
        std::string pattern = (fs::temp_directory_path() / "tovimo-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtime_ = pattern;
        ASSERT_EQ(::chown(runtime_.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(state_.c_str(), 65534, 65534), 0);
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(state_, ec))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    bool become_nobody() const {
        return ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1) == 0 &&
               ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    }

    fs::path home_;
    fs::path runtime_;  // nobody's runtime folder, made by prepare_nobody()
    fs::path state_;    // the state folder ($XDG_STATE_HOME) of the test
    std::string old_home_;
    std::optional<std::string> old_state_;
};

// Forwards to the workbook writer and keeps a copy of the workbook as it
// stood when it was saved (the command closes it right after).
class KeepSaved final : public SpreadsheetAutomation {
  public:
    Status start_instance() override { return inner.start_instance(); }
    Status add_sheet(SheetId& added) override { return inner.add_sheet(added); }
    Status set_column_width(SheetId s, std::string_view r, double w) override {
        return inner.set_column_width(s, r, w);
    }
    Status set_row_height(SheetId s, std::string_view r, double h) override {
        return inner.set_row_height(s, r, h);
    }
    Status set_font_size(SheetId s, std::string_view r, double size) override {
        return inner.set_font_size(s, r, size);
    }
    Status set_page_setup(SheetId s, const PageSetup& p) override {
        return inner.set_page_setup(s, p);
    }
    Status write_row(SheetId s, std::string_view c, const std::vector<std::string>& t) override {
        return inner.write_row(s, c, t);
    }
    Status write_column(SheetId s, std::string_view c, const std::vector<std::string>& t) override {
        return inner.write_column(s, c, t);
    }
    Status clear_range(SheetId s, std::string_view r) override { return inner.clear_range(s, r); }
    Status delete_sheet(std::string_view name) override { return inner.delete_sheet(name); }
    Status save_as(std::string_view stem, const BeforeReplacing& before_replacing) override {
        if (inner.workbook() != nullptr) saved = *inner.workbook();
        if (before_save) before_save(stem);
        step("save " + std::string(stem));
        if (fail_at == "save" && ++saves == fail_occurrence)
            return Status::failure("保存失败（测试）");
        return inner.save_as(stem, before_replacing);
    }
    Status close_workbook() override { return inner.close_workbook(); }
    Status quit() override { return inner.quit(); }
    Status remove_saved(std::string_view stem) override { return inner.remove_saved(stem); }
    Status hold_name(std::string_view stem) override { return inner.hold_name(stem); }
    void release_name() override { inner.release_name(); }
    Status check_replaceable(std::string_view file) override {
        if (fail_at == "check") return Status::failure("检查失败（测试）");
        return inner.check_replaceable(file);
    }
    Status set_aside(std::string_view file, bool& there) override {
        step("aside " + std::string(file));
        if (fail_at == "aside" && ++asides == fail_occurrence) {
            return Status::failure("暂放失败（测试）");
        }
        return inner.set_aside(file, there);
    }
    Status put_back(std::string_view file) override { return inner.put_back(file); }
    Status keep_earlier(const std::vector<std::string>& files, std::string& kept_in) override {
        step("keep");
        if (fail_at == "keep") return Status::failure("保留失败（测试）");
        return inner.keep_earlier(files, kept_in);
    }
    void unkeep_earlier(const std::string& kept_in) override { inner.unkeep_earlier(kept_in); }
    void prune_earlier() override { inner.prune_earlier(); }
    Status drop_aside(std::string_view file) override {
        step("drop " + std::string(file));
        if (fail_at == "drop") return Status::failure("删除失败（测试）：" + std::string(file));
        return inner.drop_aside(file);
    }
    Status settle(const std::vector<std::string>& files, std::vector<std::string>& back) override {
        return inner.settle(files, back);
    }
    Status stage(const std::vector<std::string>& files) override { return inner.stage(files); }
    Status place(std::string_view file, bool& placed) override {
        step("place " + std::string(file));
        if (fail_at == "place" && ++places == fail_occurrence) {
            return Status::failure("放置失败（测试）：" + std::string(file));
        }
        return inner.place(file, placed);
    }
    void unstage() override { inner.unstage(); }

    XlsxSpreadsheet inner;
    std::optional<XlsxWorkbook> saved;
    // Runs before each save, given its path stem: a test's way to step in
    // between the workbook and its key.
    std::function<void(std::string_view stem)> before_save;
    // Runs before each step that changes the folder: "save <stem>", "aside
    // <file>", "keep", "place <file>", "drop <file>": a test's way to end the
    // generation at any of them.
    std::function<void(const std::string& step)> before_step;
    void step(const std::string& name) {
        if (before_step) before_step(name);
    }
    // A step made to fail, for the tests of a generation's files: "check",
    // "aside", "save" or "place" (its fail_occurrence-th time), "keep" or "drop".
    std::string fail_at;
    int fail_occurrence = 1;
    int asides = 0;
    int saves = 0;
    int places = 0;
};

// One generate command through the workbook writer, with seeded problems.
struct Generation {
    ProgramState state;
    FakeTextBox t1;
    FakeTextBox t2;
    KeepSaved spreadsheet;
    FixedClock clock;

    void run(const ProblemType& type, int sheets, bool fifty, unsigned seed) {
        state.var.set(sheets);
        state.var_chuti_50.set(fifty ? 1 : 0);
        timu(state);
        SeededRandom random(seed);
        GenerateContext context{state, t1, t2, spreadsheet, random, nullptr, &clock};
        generate_workbook(type, context);
    }
};

// The problem lists a generation with this seed builds, in the order generated.
inline std::vector<std::vector<std::string>> replay_lists(const ProblemType& type, int sheets,
                                                          unsigned seed, int var_chu0 = 1) {
    SeededRandom random(seed);
    ControlVariable zero_flag{var_chu0};
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < sheets; ++i) lists.push_back(build_questions(type, zero_flag, random));
    return lists;
}

// What a cell of a sheet shows by the cell map, for a sheet of `problems`.
// Rows and columns from 0.
inline std::string expected_cell(int row, int column, const std::vector<std::string>& problems,
                                 std::string_view sheet_title, bool fifty) {
    static const char* const kHeader[] = {"班级", "姓名", "学号", "时间", "得分"};
    if (row == 0) {
        if (column < 5) return kHeader[column];
        return column == 5 ? std::string(sheet_title) : "";
    }
    // Problems stand in columns A, C, E, G on rows 3, 5, ..., 51.
    const int sheet_row = row + 1;
    if (column % 2 != 0 || column > 6 || sheet_row < 3 || sheet_row > 51 || sheet_row % 2 == 0) {
        return "";
    }
    const int k = (sheet_row - 3) / 2;
    const int problem = (column / 2) * 25 + k;
    // 50-problem mode keeps 13 of columns A and C and 12 of columns E and G.
    if (fifty && k >= (column < 4 ? 13 : 12)) return "";
    return problems[static_cast<std::size_t>(problem)];
}

struct CommandResult {
    int exit_code = -1;
    std::string output;  // stdout only
};

inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small file system of its own (tmpfs) mounted at `top`, for disks that
// fill up; unmounted again at the end. Only root can make one: made() says
// whether there is one, and tests skip without it.
class SmallDisk {
  public:
    SmallDisk(const fs::path& top, const std::string& size) : top_(top) {
        fs::create_directories(top_);
        made_ = run_command("mount -t tmpfs -o size=" + size + ",mode=0755 tovimo-test " +
                            shell_quoted(top_.string()) + " 2>/dev/null")
                    .exit_code == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (made_) {
            EXPECT_EQ(run_command("umount " + shell_quoted(top_.string())).exit_code, 0);
        }
    }
    bool made() const { return made_; }

    // Fills the disk until nothing is left but `left` bytes (rounded to its pages).
    void fill(std::size_t left) const {
        const fs::path filler = top_ / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        const auto size = fs::file_size(filler);
        fs::resize_file(filler, size > left ? size - left : 0);
    }

  private:
    fs::path top_;
    bool made_ = false;
};

// Every file under `folder` with its bytes ("<folder>" for folders).
inline std::map<fs::path, std::string> files_under(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[entry.path()] = entry.is_directory() ? "<folder>" : file_bytes(entry.path());
    }
    return files;
}

// The folders of earlier generations kept under `folder`'s "以前", oldest first.
inline std::vector<fs::path> kept_generations(const fs::path& folder) {
    std::vector<fs::path> kept;
    const fs::path earlier = folder / "以前";
    if (!fs::exists(earlier)) return kept;
    for (const auto& entry : fs::directory_iterator(earlier)) kept.push_back(entry.path());
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The names of the files a kept generation holds, sorted.
inline std::vector<std::string> kept_names(const fs::path& kept) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kept))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// t1's note that the earlier files were kept in `kept`, as its own line.
inline std::string kept_note(const fs::path& kept) {
    return "上次的文件已移到 C:/数学题/以前/" + kept.filename().string();
}

// The cells of every sheet of every workbook, read by openpyxl through
// dump_workbook.py (`script`) in one run: [workbook][sheet] -> A1 name -> text.
using SheetCells = std::map<std::string, std::string>;
inline std::vector<std::vector<SheetCells>> read_cells(const std::vector<fs::path>& workbooks,
                                                       const std::string& script) {
    std::string command = "/usr/bin/python3 " + shell_quoted(script);
    for (const fs::path& workbook : workbooks) command += " " + shell_quoted(workbook.string());
    const CommandResult result = run_command(command);
    EXPECT_EQ(result.exit_code, 0) << "openpyxl could not read the workbooks";
    std::vector<std::vector<SheetCells>> books;
    bool in_names = false;
    for (const std::string& line : lines_of(result.output)) {
        // A workbook's listing starts with its sheet names.
        if (line.starts_with("sheet\t")) {
            if (!in_names) books.emplace_back();
            in_names = true;
            continue;
        }
        in_names = false;
        if (line.starts_with("in\t")) {
            books.back().emplace_back();
        } else if (line.starts_with("cell\t")) {
            const std::size_t name_end = line.find('\t', 5);
            books.back().back()[line.substr(5, name_end - 5)] = line.substr(name_end + 3);
        }
    }
    return books;
}

// The page footer of every sheet of every workbook, read by openpyxl:
// [workbook][sheet] -> "<size>\t<text>", "" for none.
inline std::vector<std::vector<std::string>> read_footers(const std::vector<fs::path>& workbooks,
                                                          const std::string& script) {
    std::vector<std::vector<std::string>> books;
    for (const fs::path& workbook : workbooks) {
        const CommandResult result = run_command("/usr/bin/python3 " + shell_quoted(script) + " " +
                                                 shell_quoted(workbook.string()));
        EXPECT_EQ(result.exit_code, 0) << "openpyxl could not read " << workbook;
        books.emplace_back();
        for (const std::string& line : lines_of(result.output)) {
            if (line.starts_with("in\t")) books.back().emplace_back();
            if (line.starts_with("footer\t")) books.back().back() = line.substr(7);
        }
    }
    return books;
}

// Empty when `key` is the key of `problems`: as many sheets, and on every
// sheet every problem (rows 3 and below) answered right in its own cell.
inline std::string pair_mismatch(const std::vector<SheetCells>& problems,
                                 const std::vector<SheetCells>& key) {
    if (problems.empty() || key.size() != problems.size()) {
        return std::to_string(problems.size()) + " sheets of problems, " +
               std::to_string(key.size()) + " of answers";
    }
    for (std::size_t sheet = 0; sheet < problems.size(); ++sheet) {
        std::size_t answered = 0;
        for (const auto& [cell, problem] : problems[sheet]) {
            if (cell.substr(1) == "1") continue;  // the header row
            const auto answer = key[sheet].find(cell);
            if (answer == key[sheet].end()) return "sheet " + std::to_string(sheet) + " " + cell;
            if (auto wrong = key_mismatch(problem, answer->second); !wrong.empty()) {
                return "sheet " + std::to_string(sheet) + " " + cell + ": " + wrong;
            }
            ++answered;
        }
        if (answered + 6 != key[sheet].size()) return "answers beyond the problems";
    }
    return "";
}

// The cause in a status line "<head><file>：<cause>" (the file as written,
// "C:/数学题/...") whose file is shortened
// in the middle to fit the box, if need be, and nothing else; "" (and a
// failed expectation) for a line of another shape.
inline std::string cause_of_line(const std::string& line, const std::string& head,
                                 const std::string& file) {
    EXPECT_LE(display_columns(line), kStatusColumns) << line;
    if (!line.starts_with(head)) {
        ADD_FAILURE() << "\"" << line << "\" does not start with \"" << head << "\"";
        return "";
    }
    // The file's extension ends it, however much of its name is shown.
    const std::string name = file.substr(file.rfind('.')) + "：";
    const std::size_t at = line.find(name, head.size());
    if (at == std::string::npos) {
        ADD_FAILURE() << "\"" << line << "\" does not name " << name;
        return "";
    }
    const std::string cause = line.substr(at + name.size());
    EXPECT_EQ(line, fit_line(head + file + "：" + cause, file));
    return cause;
}

}  // namespace tovimo::testing
