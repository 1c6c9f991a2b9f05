// Paths between the layer's UTF-8 text and Windows' wide-character calls.
#ifndef C2D2_WIDE_TEXT_H
#define C2D2_WIDE_TEXT_H

#include <string>

// The UTF-8 text as UTF-16 for the wide-character calls; empty for null or text that is not UTF-8.
std::wstring C2D2_Widen(const char* text);
// The UTF-16 text as UTF-8.
std::string C2D2_Narrow(const std::wstring& text);

#endif
