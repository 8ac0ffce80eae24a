// hold_open FILE READY RELEASE: holds FILE open as a spreadsheet program
// holds an open workbook (read access, others may only read), makes the file
// READY once it does, and lets go when the file RELEASE appears.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 4) return 2;
    const HANDLE held = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    const HANDLE ready = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    ::CloseHandle(ready);
    // A minute at most, so that a test that fails cannot leave it behind.
    for (int waited = 0; waited < 1200; ++waited) {
        if (::GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
        ::Sleep(50);
    }
    ::CloseHandle(held);
    return 0;
}
