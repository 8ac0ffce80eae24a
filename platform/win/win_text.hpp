#pragma once

#include <string>
#include <string_view>

namespace tovimo::win {

// UTF-8, the program's own text, to and from UTF-16, the text of the Windows
// API's wide-character functions. Ill-formed input becomes U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's own text for a Windows error code or an HRESULT, in the
// language of the user's Windows, as UTF-8 on one line, without the full stop
// at its end; empty when the system has no text for it.
std::string system_text(unsigned long code);

// The system's own text for a Windows error code (GetLastError), in the
// language of the user's Windows, as UTF-8 without the trailing line break;
// "错误 N" when the system has no text for it.
std::string system_message(unsigned long error);

}  // namespace tovimo::win
