#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/sheet_layout.hpp"
#include "worksheet/mix_record.hpp"

namespace tovimo {

// A whole-number value that controls of the window show and set. Observers are
// told of every change, so a control and the value never disagree.
class ControlVariable {
  public:
    using Observer = std::function<void(int)>;

    explicit ControlVariable(int value = 0) : value_(value) {}
    ControlVariable(const ControlVariable&) = delete;
    ControlVariable& operator=(const ControlVariable&) = delete;

    int get() const { return value_; }
    void set(int value);
    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

  private:
    int value_;
    std::vector<Observer> observers_;
};

// The values that the window's controls and the commands share, at their
// start-up defaults.
struct ProgramState {
    ControlVariable var{1};            // sheets per workbook: 1, 2, 3, 5, 10, 20, 30 or 40
    ControlVariable var_chu0{1};       // 1: operands may not be 0
    ControlVariable var_chuti_50{0};   // 1: 50 problems a sheet (标准 only)
    ControlVariable var_zihao{0};      // 字号: 0 标准, 1 大字 (30 a sheet), 2 特大字 (20)
    ControlVariable var_shushi{0};     // 1: a type with a 竖式 form writes its 竖式 page
    ControlVariable var_daan{0};       // 1: an answer key beside every workbook
    ControlVariable var_buchongfu{0};  // 1: no problem twice on a sheet while its form has others
    ControlVariable var_pdf{0};        // 1: a PDF beside every workbook (and key)
    ControlVariable var_yemian{1};     // the page of type buttons shown: 1, 2 or 3
    int tishu = 100;                   // the page's count, in file names; kept in step by timu
    std::string readyfor_print;        // path stem of the workbook saved last, empty until then
    // What t1 said of the generation saved last: its workbook's line and the
    // line of its key (and PDFs), at most two lines, so a print can add its own.
    std::string saved_lines;
    // Why the latest generation saved nothing, fitted to follow
    // "上次生成没有保存成功："; empty when it saved.
    std::string save_failure;
    // The sheets of the generation saved last, in print order; their pages
    // are laid out when they print.
    std::vector<SheetLayout> print_sheets;
    std::vector<Mix> mixes;  // the teacher's mixes, in the order of their buttons
};

// The page a type's sheets are laid out on: the 字号 chosen, and for 标准
// "50 题" (not read with a large size).
const PageLayout& page_of(const ProgramState& state);

// The page a type's sheets are laid out on with the state's choices: its 竖式
// page while "竖式" is ticked and the type has one (字号 and "50 题" unread),
// else page_of(state).
const PageLayout& page_for_type(const ProgramState& state, int type_shushi);

// Command of the "50 题" check button and the 字号 group: keeps tishu the
// count of the chosen page.
void timu(ProgramState& state);

}  // namespace tovimo
