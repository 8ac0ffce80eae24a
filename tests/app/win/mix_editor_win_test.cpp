// The mix editor "自选组合" with Windows' own controls, driven in its own
// process: its fields, the reasons beside them, Tab, Enter and Escape through
// the dialog manager, the scrolling panel of types, a failed save, and every
// text fitting at 100 % and, after a move to a monitor of 150 %, there too.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/win/dpi.hpp"
#include "app/win/mix_editor.hpp"
#include "app/win/wingui.hpp"
#include "catalogue/catalogue.hpp"
#include "memory_store.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {
namespace {

using testing::MemoryStore;

std::string object_name(HWND hwnd) {
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, wingui::kNameProperty)));
    wchar_t text[256];
    const UINT n = atom != 0 ? GlobalGetAtomNameW(atom, text, 256) : 0;
    return win::narrow(std::wstring_view(text, n));
}

std::wstring text_of(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Every control of the dialog, at any depth, by name.
std::map<std::string, HWND> controls_of(HWND dialog) {
    std::map<std::string, HWND> found;
    EnumChildWindows(
        dialog,
        [](HWND hwnd, LPARAM out) {
            const std::string name = object_name(hwnd);
            if (!name.empty()) (*reinterpret_cast<std::map<std::string, HWND>*>(out))[name] = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The system's message font with Chinese, as the window makes it.
HFONT window_font(UINT dpi) {
    LOGFONTW lf = wingui::message_font(dpi);
    HFONT font = CreateFontIndirectW(&lf);
    for (const wchar_t* face :
         {L"Microsoft YaHei UI", L"SimSun", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"}) {
        if (wingui::has_glyphs(font, L"数学题组合")) break;
        DeleteObject(font);
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
        lf.lfCharSet = DEFAULT_CHARSET;
        font = CreateFontIndirectW(&lf);
    }
    return font;
}

RECT rect_in(HWND hwnd, HWND parent) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Every text whole inside its control, every control inside the dialog, and
// the rows of types inside the width of their panel.
void expect_texts_fit(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const int check_box = wingui::system_metric(SM_CXMENUCHECK, wingui::window_dpi(dialog));
    for (const auto& [name, hwnd] : controls_of(dialog)) {
        SCOPED_TRACE(name);
        wchar_t cls[32];
        GetClassNameW(hwnd, cls, 32);
        const HWND parent = GetParent(hwnd);
        const RECT r = rect_in(hwnd, parent);
        RECT room{};
        GetClientRect(parent, &room);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, room.right);
        if (parent == dialog) {
            EXPECT_LE(r.bottom, client.bottom);
        }
        const std::wstring text = text_of(hwnd);
        if (text.empty() || lstrcmpiW(cls, L"Edit") == 0 || lstrcmpiW(cls, L"ListBox") == 0)
            continue;
        const auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        const SIZE extent = wingui::text_extent(font, text);
        RECT own{};
        GetClientRect(hwnd, &own);
        int width = own.right;
        if (name == "mix_shuffled") width -= check_box + wingui::text_extent(font, L"0").cx;
        EXPECT_LE(extent.cx, width) << win::narrow(text);
        EXPECT_LE(extent.cy, own.bottom) << win::narrow(text);
    }
}

// A key as the message loop hands it to the dialog manager.
void press(HWND dialog, WPARAM key) {
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    IsDialogMessageW(dialog, &msg);
}

class MixEditorWin : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 40, 40, 1200, 600,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        font_ = window_font(wingui::window_dpi(owner_));
    }
    void TearDown() override {
        editor_.reset();
        DestroyWindow(owner_);
        DeleteObject(font_);
    }
    HWND open(std::vector<Mix>& mixes) {
        editor_ = std::make_unique<win32::MixEditor>(mixes, store_, font_);
        const HWND dialog = editor_->open(owner_);
        c_ = controls_of(dialog);
        return dialog;
    }
    void set(const char* name, const wchar_t* text) { SetWindowTextW(c_.at(name), text); }
    std::wstring text(const char* name) { return text_of(c_.at(name)); }

    HWND owner_ = nullptr;
    HFONT font_ = nullptr;
    MemoryStore store_;
    std::unique_ptr<win32::MixEditor> editor_;
    std::map<std::string, HWND> c_;
};

TEST_F(MixEditorWin, FieldsGroupsAndTextsFitAtEveryScale) {
    std::vector<Mix> mixes = {{.name = "周一复习", .parts = {{"in10_jia", 100}}, .shuffled = true}};
    const HWND dialog = open(mixes);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(dialog), L"自选组合");
    EXPECT_FALSE(IsWindowEnabled(owner_) == FALSE) << "modeless here; run() disables the owner";
    for (const ProblemType* type : catalogue::all_types())
        EXPECT_TRUE(c_.count("mix_count_" + std::string(type->key))) << type->key;
    EXPECT_EQ(text("mix_page_1"), L"100以内加减");
    EXPECT_EQ(SendMessageW(c_["mix_list"], LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(c_["mix_shuffled"], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(text("mix_total"), L"合计 0 题");
    EXPECT_EQ(text("mix_save"), L"保存");
    EXPECT_EQ(text("mix_delete"), L"删除");
    EXPECT_EQ(text("mix_cancel"), L"取消");
    // The window's font, and nothing outside the work area.
    LOGFONTW given{};
    LOGFONTW used{};
    GetObjectW(font_, sizeof given, &given);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c_["mix_save"], WM_GETFONT, 0, 0)), sizeof used,
               &used);
    EXPECT_EQ(used.lfHeight, given.lfHeight);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const RECT area = wingui::work_area(frame);
    EXPECT_TRUE(frame.left >= area.left && frame.right <= area.right && frame.top >= area.top &&
                frame.bottom <= area.bottom);
    {
        SCOPED_TRACE("100 %");
        expect_texts_fit(dialog);
        set("mix_name", L"一二三四五六七八九十一二三");
        set("mix_count_in10_jia", L"40");
        EXPECT_FALSE(text("mix_name_refusal").empty());
        EXPECT_EQ(text("mix_total"), L"合计 40 题");
        EXPECT_NE(text("mix_total_refusal").find(L"还差 10 题"), std::wstring::npos);
        expect_texts_fit(dialog);
        set("mix_count_in10_jia", L"20");
        EXPECT_EQ(text("mix_total"), L"合计 20 题（特大字）");
        expect_texts_fit(dialog);
    }

    // Moved to a monitor of 150 %, then of 200 %.
    const UINT start_dpi = wingui::window_dpi(dialog);
    for (const UINT dpi : {start_dpi * 3 / 2, start_dpi * 2}) {
        SCOPED_TRACE(dpi);
        RECT suggested{60, 50, 160, 150};
        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c_["mix_save"], WM_GETFONT, 0, 0)),
                   sizeof used, &used);
        EXPECT_EQ(used.lfHeight,
                  MulDiv(given.lfHeight, static_cast<int>(dpi), static_cast<int>(start_dpi)));
        expect_texts_fit(dialog);
        set("mix_name", L"a|b");
        // Over 100 stands as typed, refused with a line that fits.
        set("mix_count_in10_jia", L"999");
        EXPECT_EQ(text("mix_count_in10_jia"), L"999");
        EXPECT_EQ(text("mix_total_refusal"), L"一种题型最多 100 题（填了 999 题）");
        expect_texts_fit(dialog);
        set("mix_count_in10_jia", L"100");
        set("mix_count_in20_jian", L"1");
        EXPECT_NE(text("mix_total_refusal").find(L"多了 1 题"), std::wstring::npos);
        expect_texts_fit(dialog);
        set("mix_count_in20_jian", L"0");
    }
}

TEST_F(MixEditorWin, TabMovesThroughTheFieldsAndEnterSaves) {
    std::vector<Mix> mixes;
    const HWND dialog = open(mixes);
    EXPECT_EQ(GetFocus(), c_["mix_name"]);
    set("mix_name", L"周五");
    press(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), c_["mix_count_in10_jia"]);
    set("mix_count_in10_jia", L"60");
    press(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), c_["mix_count_in10_jian"]);
    set("mix_count_in10_jian", L"40");

    // Tab down to the last box: the panel scrolls it into view.
    const HWND last = c_.at("mix_count_" + std::string(catalogue::all_types().back()->key));
    for (int i = 0; i < 200 && GetFocus() != last; ++i) press(dialog, VK_TAB);
    ASSERT_EQ(GetFocus(), last);
    const HWND panel = c_["mix_types"];
    RECT inside{};
    GetClientRect(panel, &inside);
    const RECT box = rect_in(last, panel);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.bottom, inside.bottom);
    press(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), c_["mix_shuffled"]);

    SetFocus(c_["mix_count_in10_jia"]);
    press(dialog, VK_RETURN);
    EXPECT_EQ(editor_->result(), IDOK);
    EXPECT_TRUE(editor_->changed());
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_EQ(mixes[0].name, "周五");
    EXPECT_EQ(mix_total(mixes[0]), 100);
    EXPECT_EQ(store_.kept.size(), 1u);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(MixEditorWin, EnterOnARefusedMixSaysWhyAndEscapeCancels) {
    std::vector<Mix> mixes;
    const HWND dialog = open(mixes);
    set("mix_name", L"周五");
    set("mix_count_in10_jia", L"49");
    press(dialog, VK_RETURN);
    EXPECT_EQ(editor_->result(), 0);
    EXPECT_EQ(store_.saves, 0);
    EXPECT_NE(text("mix_notice").find(L"还差 1 题"), std::wstring::npos);
    set("mix_count_in10_jia", L"50");
    press(dialog, VK_ESCAPE);
    EXPECT_EQ(editor_->result(), IDCANCEL);
    EXPECT_EQ(store_.saves, 0);
    EXPECT_TRUE(mixes.empty());
}

TEST_F(MixEditorWin, AFailedSaveIsSaidAndNothingChanges) {
    std::vector<Mix> mixes = {{.name = "A", .parts = {{"in10_jia", 100}}, .shuffled = true}};
    store_.refusal = "无法写入 mixes.json：磁盘已满";
    const HWND dialog = open(mixes);
    SendMessageW(c_["mix_list"], LB_SETCURSEL, 1, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c_["mix_list"]), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c_["mix_list"]));
    EXPECT_EQ(text("mix_name"), L"A");
    EXPECT_EQ(text("mix_count_in10_jia"), L"100");
    set("mix_name", L"B");
    SendMessageW(c_["mix_save"], BM_CLICK, 0, 0);
    EXPECT_EQ(editor_->result(), 0);
    EXPECT_NE(text("mix_notice").find(L"磁盘已满"), std::wstring::npos);
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_EQ(mixes[0].name, "A");
    expect_texts_fit(dialog);
}

// The question before deleting, answered from its own loop as a teacher would.
HWND g_editor = nullptr;
int g_answer = 0;
int g_asked = 0;

void CALLBACK answer_question(HWND, UINT, UINT_PTR timer, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) {
            wchar_t cls[16];
            GetClassNameW(hwnd, cls, 16);
            if (hwnd == g_editor || lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(hwnd))
                return TRUE;
            ++g_asked;
            PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(g_answer, BN_CLICKED), 0);
            return FALSE;
        },
        0);
    if (g_asked > 0) KillTimer(nullptr, timer);
}

TEST_F(MixEditorWin, DeletesAfterAskingAndKeepsTheMixWhenTheAnswerIsNo) {
    std::vector<Mix> mixes = {{.name = "A", .parts = {{"in10_jia", 100}}, .shuffled = true},
                              {.name = "B", .parts = {{"in10_jia", 50}}, .shuffled = true}};
    g_editor = open(mixes);
    SendMessageW(c_["mix_list"], LB_SETCURSEL, 1, 0);
    SendMessageW(g_editor, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c_["mix_list"]), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c_["mix_list"]));
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        g_answer = answer;
        g_asked = 0;
        SetTimer(nullptr, 0, 50, &answer_question);
        SendMessageW(c_["mix_delete"], BM_CLICK, 0, 0);
        EXPECT_EQ(g_asked, 1);
    }
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_EQ(mixes[0].name, "B");
    EXPECT_EQ(SendMessageW(c_["mix_list"], LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(c_["mix_list"], LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(text("mix_name"), L"");
    EXPECT_TRUE(editor_->changed());
}

TEST_F(MixEditorWin, SaysWhenThePageIsFull) {
    std::vector<Mix> mixes;
    for (std::size_t i = 0; i < kMaxMixes; ++i)
        mixes.push_back({.name = std::to_string(i) + "号", .parts = {{"in10_jia", 100}}});
    const HWND dialog = open(mixes);
    EXPECT_NE(text("mix_notice").find(L"30"), std::wstring::npos);
    expect_texts_fit(dialog);
}

}  // namespace
}  // namespace tovimo
