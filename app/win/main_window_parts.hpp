#pragma once
// What the parts of the main window share: its window class and style, and
// the sizes the table's places are drawn with.

#include <windows.h>

namespace tovimo::win32::parts {

inline constexpr const wchar_t* kWindowClass = L"TovimoMainWindow";
inline constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Red around the white text of a banner label.
inline constexpr int kBannerMargin = 2;
// A push button is its characters wide and its lines high plus this much
// on each side, like the Linux window.
inline constexpr int kButtonPadX = 1;
inline constexpr int kButtonPadY = 4;
// Between a text box's frame and its text, left and right.
inline constexpr int kBoxSideMargin = 1;

}  // namespace tovimo::win32::parts
