#include "app/win/mix_editor.hpp"

#include <algorithm>
#include <string_view>

#include "app/win/dpi.hpp"
#include "app/win/wingui.hpp"
#include "platform/page_fonts.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

namespace {

constexpr const wchar_t* kPanelClass = L"TovimoMixTypes";
constexpr int kListId = 1001;
constexpr int kNameId = 1002;
constexpr int kShuffledId = 1003;
constexpr int kDeleteId = 1004;
constexpr int kRefusalId = 1005;  // statics drawn in red share this id
constexpr int kFirstCountId = 2000;
constexpr COLORREF kRefusalColour = RGB(0xC0, 0, 0);

std::wstring wide(std::string_view text) { return win::widen(text); }

HWND child(HWND parent, const wchar_t* window_class, std::wstring_view text, DWORD style,
           DWORD ex_style, int id) {
    const std::wstring title(text);
    return CreateWindowExW(ex_style, window_class, title.c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                           0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           nullptr);
}

void name(HWND hwnd, std::string_view object_name) {
    wingui::set_object_name(hwnd, wide(object_name));
}

// An empty dialog template: the controls are made in WM_INITDIALOG, sized in
// pixels from the font.
std::vector<WORD> dialog_template(DWORD style, DWORD ex_style) {
    std::vector<WORD> words((sizeof(DLGTEMPLATE) + 1) / 2 + 3, 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = style;
    dialog->dwExtendedStyle = ex_style;
    // Then no menu, the dialog class and an empty title, each one word.
    return words;
}

void register_panel_class(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, kPanelClass, &wc) != FALSE) return;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
}

// Windows 10 scales a dialog's controls by itself on a change of scale; this
// one lays itself out anew instead.
void own_dpi_changes(HWND dialog) {
    using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto set = reinterpret_cast<SetDialogDpiChangeBehaviorFn>(reinterpret_cast<void*>(
        user32 != nullptr ? GetProcAddress(user32, "SetDialogDpiChangeBehavior") : nullptr));
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (set != nullptr) set(dialog, kDisableAll, kDisableAll);
}

}  // namespace

MixEditor::MixEditor(std::vector<Mix>& mixes, MixStore& store, HFONT font)
    : model_(mixes), mixes_(mixes), store_(store) {
    model_.set_draws(chinese_face_draws);
    GetObjectW(font, sizeof base_font_, &base_font_);
}

MixEditor::~MixEditor() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    if (font_ != nullptr) DeleteObject(font_);
    if (heading_font_ != nullptr) DeleteObject(heading_font_);
}

bool MixEditor::run(HWND owner) {
    modal_ = true;
    owner_ = owner;
    const std::vector<WORD> layout = dialog_template(kStyle, kExStyle);
    DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)),
                            reinterpret_cast<const DLGTEMPLATE*>(layout.data()), owner,
                            &MixEditor::dialog_proc, reinterpret_cast<LPARAM>(this));
    return changed_;
}

HWND MixEditor::open(HWND owner) {
    modal_ = false;
    owner_ = owner;
    const std::vector<WORD> layout = dialog_template(kStyle, kExStyle);
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                               reinterpret_cast<const DLGTEMPLATE*>(layout.data()), owner,
                               &MixEditor::dialog_proc, reinterpret_cast<LPARAM>(this));
    if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_SHOW);
    return hwnd_;
}

INT_PTR CALLBACK MixEditor::dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<MixEditor*>(lparam);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
    }
    auto* self = reinterpret_cast<MixEditor*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self != nullptr ? self->handle(message, wparam, lparam) : FALSE;
}

LRESULT CALLBACK MixEditor::panel_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MixEditor*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->panel_ == nullptr)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle_panel(message, wparam, lparam);
}

INT_PTR MixEditor::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            own_dpi_changes(hwnd_);
            SetWindowTextW(hwnd_, wide(kMixEditorTitle).c_str());
            wingui::set_object_name(hwnd_, L"mix_editor");
            dpi_ = wingui::window_dpi(owner_ != nullptr ? owner_ : hwnd_);
            base_dpi_ = dpi_;
            make_fonts(dpi_);
            create_controls();
            fill_list();
            show_model();
            size_to_fit(nullptr);
            SetFocus(name_);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            on_command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            const auto control = reinterpret_cast<HWND>(lparam);
            if (GetDlgCtrlID(control) != kRefusalId) return FALSE;
            const auto dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, kRefusalColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_GETMINMAXINFO:
            if (panel_ == nullptr) return FALSE;
            limit_size(*reinterpret_cast<MINMAXINFO*>(lparam));
            return TRUE;
        case WM_SIZE:
            lay_out(LOWORD(lparam), HIWORD(lparam));
            return TRUE;
        case WM_DPICHANGED:
            dpi_ = HIWORD(wparam);
            make_fonts(dpi_);
            size_to_fit(reinterpret_cast<const RECT*>(lparam));
            InvalidateRect(hwnd_, nullptr, TRUE);
            return TRUE;
        case WM_CLOSE:
            end(IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            // The names are global atoms: given back with the controls.
            wingui::clear_object_name(hwnd_);
            EnumChildWindows(
                hwnd_,
                [](HWND control, LPARAM) {
                    wingui::clear_object_name(control);
                    return TRUE;
                },
                0);
            return FALSE;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

LRESULT MixEditor::handle_panel(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            // The count boxes are the panel's children; the dialog handles them.
            on_command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            return SendMessageW(hwnd_, message, wparam, lparam);
        case WM_VSCROLL: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(panel_, SB_VERT, &info);
            int position = scroll_position_;
            const int line = px(30);
            switch (LOWORD(wparam)) {
                case SB_LINEUP:
                    position -= line;
                    break;
                case SB_LINEDOWN:
                    position += line;
                    break;
                case SB_PAGEUP:
                    position -= static_cast<int>(info.nPage);
                    break;
                case SB_PAGEDOWN:
                    position += static_cast<int>(info.nPage);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    position = info.nTrackPos;
                    break;
                case SB_TOP:
                    position = 0;
                    break;
                case SB_BOTTOM:
                    position = panel_content_height_;
                    break;
                default:
                    break;
            }
            scroll_to(position);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA;
            scroll_to(scroll_position_ - notches * 3 * px(30));
            return 0;
        }
        default:
            return DefWindowProcW(panel_, message, wparam, lparam);
    }
}

void MixEditor::make_fonts(UINT dpi) {
    if (font_ != nullptr) DeleteObject(font_);
    if (heading_font_ != nullptr) DeleteObject(heading_font_);
    LOGFONTW lf = base_font_;
    lf.lfHeight = MulDiv(base_font_.lfHeight, static_cast<int>(dpi), static_cast<int>(base_dpi_));
    lf.lfWidth = 0;
    font_ = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_BOLD;
    heading_font_ = CreateFontIndirectW(&lf);
    if (hwnd_ == nullptr) return;
    EnumChildWindows(
        hwnd_,
        [](HWND control, LPARAM self) {
            auto* editor = reinterpret_cast<MixEditor*>(self);
            const bool heading = std::find(editor->headings_.begin(), editor->headings_.end(),
                                           control) != editor->headings_.end();
            wingui::set_font(control, heading ? editor->heading_font_ : editor->font_);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

void MixEditor::create_controls() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    register_panel_class(instance, &MixEditor::panel_proc);
    // Created in the order Tab moves through them.
    list_label_ = child(hwnd_, L"STATIC", wide(kMixListLabel), SS_LEFT | SS_NOPREFIX, 0, -1);
    list_ = child(hwnd_, L"LISTBOX", L"",
                  LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                  WS_EX_CLIENTEDGE, kListId);
    name_label_ = child(hwnd_, L"STATIC", wide(kMixNameLabel), SS_LEFT | SS_NOPREFIX, 0, -1);
    name_ = child(hwnd_, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE,
                  kNameId);
    name_refusal_ = child(hwnd_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kRefusalId);
    notice_ = child(hwnd_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kRefusalId);
    panel_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, kPanelClass, L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, 0, 0,
                             hwnd_, nullptr, instance, this);
    int id = kFirstCountId;
    for (const MixEditorGroup& group : model_.groups()) {
        headings_.push_back(
            child(panel_, L"STATIC", wide(group.heading), SS_LEFT | SS_NOPREFIX, 0, -1));
        name(headings_.back(), "mix_page_" + std::to_string(group.page));
        for (const MixEditorRow& row : group.rows) {
            row_labels_.push_back(
                child(panel_, L"STATIC", wide(row.text), SS_LEFT | SS_NOPREFIX, 0, -1));
            counts_.push_back(child(panel_, L"EDIT", L"0",
                                    ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                                    WS_EX_CLIENTEDGE, id++));
            SendMessageW(counts_.back(), EM_SETLIMITTEXT, 3, 0);
            name(counts_.back(), "mix_count_" + std::string(row.type->key));
        }
    }
    total_ = child(hwnd_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, -1);
    total_refusal_ = child(hwnd_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kRefusalId);
    shuffled_ = child(hwnd_, L"BUTTON", wide(kMixShuffleText),
                      BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, kShuffledId);
    save_ = child(hwnd_, L"BUTTON", wide(kMixSaveText), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0,
                  IDOK);
    delete_ = child(hwnd_, L"BUTTON", wide(kMixDeleteText), BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                    0, kDeleteId);
    cancel_ = child(hwnd_, L"BUTTON", wide(kMixCancelText), BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                    0, IDCANCEL);
    name(list_label_, "mix_list_label");
    name(list_, "mix_list");
    name(name_label_, "mix_name_label");
    name(name_, "mix_name");
    name(name_refusal_, "mix_name_refusal");
    name(notice_, "mix_notice");
    name(panel_, "mix_types");
    name(total_, "mix_total");
    name(total_refusal_, "mix_total_refusal");
    name(shuffled_, "mix_shuffled");
    name(save_, "mix_save");
    name(delete_, "mix_delete");
    name(cancel_, "mix_cancel");
    make_fonts(dpi_);
}

namespace {

std::wstring text_of(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

void MixEditor::fill_list() {
    showing_ = true;
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(kMixNewEntry).c_str()));
    for (const Mix& mix : model_.saved())
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(mix.name).c_str()));
    showing_ = false;
}

void MixEditor::show_model() {
    showing_ = true;
    const auto selected = model_.selected();
    SendMessageW(list_, LB_SETCURSEL, selected ? *selected + 1 : 0, 0);
    SetWindowTextW(name_, wide(model_.name()).c_str());
    for (std::size_t i = 0; i < counts_.size(); ++i)
        SetWindowTextW(counts_[i], std::to_wstring(model_.count(i)).c_str());
    SendMessageW(shuffled_, BM_SETCHECK, model_.shuffled() ? BST_CHECKED : BST_UNCHECKED, 0);
    showing_ = false;
    show_checks();
    // A saved mix shows its counts, wherever its types stand in the list.
    if (const auto first = model_.first_counted()) show_focused(counts_[*first]);
}

void MixEditor::show_checks() {
    SetWindowTextW(name_refusal_, wide(model_.name_refusal()).c_str());
    SetWindowTextW(total_, wide(model_.total_text()).c_str());
    SetWindowTextW(total_refusal_, wide(model_.total_refusal()).c_str());
    const std::string full = model_.full_refusal();
    say(full.empty() ? model_.notice() : full);
}

void MixEditor::say(const std::string& text) { SetWindowTextW(notice_, wide(text).c_str()); }

void MixEditor::on_command(int id, int code, HWND control) {
    if (id >= kFirstCountId && id < kFirstCountId + static_cast<int>(counts_.size())) {
        const auto row = static_cast<std::size_t>(id - kFirstCountId);
        if (code == EN_SETFOCUS) {
            show_focused(control);
            SendMessageW(control, EM_SETSEL, 0, -1);
        } else if (code == EN_CHANGE && !showing_) {
            const std::wstring text = text_of(control);
            const int value = text.empty() ? 0 : std::stoi(text);
            model_.set_count(row, value);  // one over 100 stands, refused with a line
            show_checks();
        }
        return;
    }
    switch (id) {
        case kListId:
            if (code == LBN_SELCHANGE && !showing_) {
                const auto at = SendMessageW(list_, LB_GETCURSEL, 0, 0);
                model_.select(at > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(at - 1))
                                     : std::nullopt);
                show_model();
            }
            return;
        case kNameId:
            if (code == EN_CHANGE && !showing_) {
                model_.set_name(win::narrow(text_of(name_)));
                show_checks();
            }
            return;
        case kShuffledId:
            model_.set_shuffled(SendMessageW(shuffled_, BM_GETCHECK, 0, 0) == BST_CHECKED);
            return;
        case IDOK:
            save();
            return;
        case kDeleteId:
            remove();
            return;
        case IDCANCEL:
            end(IDCANCEL);
            return;
        default:
            return;
    }
}

void MixEditor::save() {
    if (const Status saved = model_.save(store_, mixes_); !saved) {
        say(saved.message());
        return;
    }
    changed_ = true;
    end(IDOK);
}

void MixEditor::remove() {
    if (!model_.selected()) {
        say("请先在左边的列表里选一个组合");
        return;
    }
    const int answer =
        MessageBoxW(hwnd_, wide(model_.delete_question()).c_str(), wide(kMixEditorTitle).c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
    if (const Status removed = model_.remove(store_, mixes_); !removed) {
        say(removed.message());
        return;
    }
    changed_ = true;
    fill_list();
    show_model();
}

void MixEditor::end(int result) {
    result_ = result;
    if (modal_) {
        EndDialog(hwnd_, result);
    } else {
        DestroyWindow(hwnd_);
    }
}

bool edit_mixes(HWND owner, HFONT font, std::vector<Mix>& mixes, MixStore& store) {
    MixEditor editor(mixes, store, font);
    return editor.run(owner);
}

}  // namespace tovimo::win32
