#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "worksheet/text_box.hpp"

namespace tovimo::win32 {

// An EDIT control behind the commands' text-box interface. Commands run off
// the window's thread: their changes are posted to the window, which applies
// them in the order they were made (apply_posted); on the window's own thread
// they happen at once.
class EditTextBox final : public TextBox {
  public:
    // The message the owner window receives a change in; its wParam is the box.
    static constexpr UINT kChangeMessage = WM_APP + 1;

    EditTextBox(HWND edit, HWND owner);

    void empty() override;
    void append(std::string_view utf8_text) override;

    // Applies a change posted in kChangeMessage and frees it.
    static void apply_posted(WPARAM wparam, LPARAM lparam);

  private:
    struct Change {
        bool empty = false;
        std::wstring text;  // with "\r\n" line breaks
    };
    void submit(Change change);
    void apply(const Change& change);

    HWND edit_;
    HWND owner_;
    DWORD window_thread_;
};

}  // namespace tovimo::win32
