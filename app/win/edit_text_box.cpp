#include "app/win/edit_text_box.hpp"

#include <memory>

#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

namespace {

// An EDIT control breaks lines at "\r\n" only.
std::wstring with_crlf(std::string_view utf8) {
    const std::wstring text = win::widen(utf8);
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

EditTextBox::EditTextBox(HWND edit, HWND owner)
    : edit_(edit), owner_(owner), window_thread_(GetWindowThreadProcessId(owner, nullptr)) {}

void EditTextBox::empty() { submit(Change{.empty = true, .text = {}}); }

void EditTextBox::append(std::string_view utf8_text) {
    submit(Change{.empty = false, .text = with_crlf(utf8_text)});
}

void EditTextBox::submit(Change change) {
    if (GetCurrentThreadId() == window_thread_) {
        apply(change);
        return;
    }
    auto posted = std::make_unique<Change>(std::move(change));
    if (PostMessageW(owner_, kChangeMessage, reinterpret_cast<WPARAM>(this),
                     reinterpret_cast<LPARAM>(posted.get())))
        posted.release();  // apply_posted frees it
}

void EditTextBox::apply_posted(WPARAM wparam, LPARAM lparam) {
    const std::unique_ptr<Change> change(reinterpret_cast<Change*>(lparam));
    reinterpret_cast<EditTextBox*>(wparam)->apply(*change);
}

void EditTextBox::apply(const Change& change) {
    if (change.empty) {
        SetWindowTextW(edit_, L"");
        return;
    }
    // Added at the end, wherever the user's caret stands; the view stays where
    // the user scrolled it.
    DWORD caret_start = 0;
    DWORD caret_end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&caret_start),
                 reinterpret_cast<LPARAM>(&caret_end));
    const auto first_line = SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const int end = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, end, end);
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(change.text.c_str()));
    SendMessageW(edit_, EM_SETSEL, caret_start, caret_end);
    const auto now_first = SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (now_first != first_line) SendMessageW(edit_, EM_LINESCROLL, 0, first_line - now_first);
}

}  // namespace tovimo::win32
