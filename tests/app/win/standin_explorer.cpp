// Stands in for Explorer in the window's tests: notes the folder it was asked
// to show in "explorer.noted" beside itself (UTF-8), and ends, so that no file
// manager is left running.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n == MAX_PATH) return 1;
    std::wstring noted(self, n);
    noted = noted.substr(0, noted.find_last_of(L'\\') + 1) + L"explorer.noted";
    std::wstring arguments;
    for (int i = 1; i < argc; ++i) arguments += std::wstring(i > 1 ? L"\n" : L"") + argv[i];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, arguments.data(),
                                          static_cast<int>(arguments.size()), nullptr, 0, nullptr,
                                          nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, arguments.data(), static_cast<int>(arguments.size()),
                        text.data(), bytes, nullptr, nullptr);
    const HANDLE file = CreateFileW(noted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size() ? 0 : 1;
}
