#pragma once

// The display scale of a window, on every Windows from 7 on. The functions
// that tell a monitor's own scale came with Windows 8.1 and 10: they are
// looked up at run time, and where they are missing the system's scale (the
// manifest's older setting) serves.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tovimo::wingui {

// Pixels per inch of the whole system: 96 at 100 %, 120 at 125 %.
UINT system_dpi();

// Pixels per inch of the monitor the window stands on.
UINT window_dpi(HWND hwnd);

// Pixels per inch of the monitor nearest `rect`, for a window yet to be made.
UINT monitor_dpi(const RECT& rect);

// The window rectangle around a client rectangle, with the frame drawn at `dpi`.
RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi);

// A system metric (SM_CXVSCROLL, SM_CXMENUCHECK...) at `dpi`.
int system_metric(int index, UINT dpi);

// The message font the system gives controls, at `dpi`.
LOGFONTW message_font(UINT dpi);

// The work area (the screen without the taskbar) of the monitor nearest `rect`.
RECT work_area(const RECT& rect);

// Asks for the monitor's own scale for this process, for programs without a
// manifest that says so (tools); true when the process is DPI aware.
bool become_dpi_aware();

}  // namespace tovimo::wingui
