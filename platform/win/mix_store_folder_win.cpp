// Where the mixes are kept on Windows: the user's roaming application data.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/mix_store_file.hpp"

namespace tovimo {

std::filesystem::path mixes_file() {
    std::filesystem::path folder;
    if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata != nullptr && appdata[0] != L'\0') {
        folder = appdata;
    } else if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr) {
        folder = std::filesystem::path(profile) / L"AppData" / L"Roaming";
    }
    return folder / L"Tovimo" / L"mixes.json";
}

}  // namespace tovimo
