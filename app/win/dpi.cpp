#include "app/win/dpi.hpp"

namespace tovimo::wingui {

namespace {

// Newer functions, found by name; null where this Windows lacks them.
template <class Function>
Function find_function(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr) handle = LoadLibraryW(module);
    if (handle == nullptr) return nullptr;
    // The signature is the documented one of the named function.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
// shcore.dll, Windows 8.1: GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y).
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE, as
// Windows 10 defines them; PROCESS_PER_MONITOR_DPI_AWARE of Windows 8.1.
const auto kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const auto kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;

}  // namespace

UINT system_dpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

UINT dpi_of(HMONITOR monitor) {
    static const auto for_monitor =
        find_function<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (for_monitor != nullptr && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && y > 0)
        return y;
    return system_dpi();
}

}  // namespace

UINT window_dpi(HWND hwnd) {
    static const auto for_window =
        find_function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (for_window != nullptr) {
        if (const UINT dpi = for_window(hwnd); dpi > 0) return dpi;
    }
    return dpi_of(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

UINT monitor_dpi(const RECT& rect) {
    return dpi_of(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
}

RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
    static const auto adjust =
        find_function<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&client, style, FALSE, ex_style, dpi))
        AdjustWindowRectEx(&client, style, FALSE, ex_style);
    return client;
}

int system_metric(int index, UINT dpi) {
    static const auto for_dpi =
        find_function<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    if (for_dpi != nullptr) return for_dpi(index, dpi);
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(system_dpi()));
}

LOGFONTW message_font(UINT dpi) {
    static const auto for_dpi =
        find_function<SystemParametersInfoForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (for_dpi != nullptr &&
        for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE)
        return metrics.lfMessageFont;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system_dpi()));
    return font;
}

RECT work_area(const RECT& rect) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info) != FALSE)
        return info.rcWork;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

bool become_dpi_aware() {
    const auto context = find_function<SetProcessDpiAwarenessContextFn>(
        L"user32.dll", "SetProcessDpiAwarenessContext");
    if (context != nullptr && (context(kPerMonitorAwareV2) || context(kPerMonitorAware)))
        return true;
    const auto awareness =
        find_function<SetProcessDpiAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness");
    if (awareness != nullptr && SUCCEEDED(awareness(kProcessPerMonitorDpiAware))) return true;
    return SetProcessDPIAware() != FALSE;
}

}  // namespace tovimo::wingui
