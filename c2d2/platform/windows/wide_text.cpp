// Paths between the layer's UTF-8 text and Windows' wide-character calls.
#include "platform/windows/wide_text.h"

#include <windows.h>

std::wstring C2D2_Widen(const char* text) {
    if (text == nullptr || text[0] == '\0') return std::wstring();
    // Measures first. The flag makes malformed UTF-8 return 0 here instead of a path with
    // substituted characters.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], length);
    // Passing -1 counted the terminating null: "a.txt" measures 6 and is cut to 5. Left in, it
    // would end the path before any suffix a caller appends.
    wide.resize(size_t(length - 1));
    return wide;
}

std::string C2D2_Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    // An explicit size leaves the terminator uncounted, so nothing is trimmed afterwards.
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &narrow[0], length, nullptr, nullptr);
    return narrow;
}
