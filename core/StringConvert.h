#pragma once
// Text conversion: UTF-8 in every file, wide strings inside the program, the
// ANSI code page (CP932) for narrow error and log texts, and UTF-16 where a
// result must not depend on the width of wchar_t.
#include <string>
#include <string_view>

namespace System::String {

// Invalid sequences become U+FFFD; converts up to the first NUL.
void utf8ToWide(const char* utf8, std::wstring& out);
std::wstring utf8ToWide(std::string_view utf8);
// Unpaired surrogates and values past U+10FFFF become U+FFFD.
// Into out, keeping its storage: a short text allocates nothing once warm.
void wideToUtf8(std::wstring_view wide, std::string& out);
void wideToUtf8(const wchar_t* wide, std::string& out);
std::string wideToUtf8(std::wstring_view wide);

// Strict check: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Wide text to the ANSI code page; empty when the text is empty.
void toAnsi(const wchar_t* wide, std::string& out);
std::string toAnsi(std::wstring_view wide);
std::wstring fromAnsi(std::string_view ansi);

// UTF-16 code units of a wide text (surrogate pairs above U+FFFF) and back
// (a lone surrogate becomes U+FFFD).
std::u16string toUtf16(std::wstring_view wide);
// The same into out, reusing its capacity.
void toUtf16(std::wstring_view wide, std::u16string& out);
std::wstring fromUtf16(std::u16string_view utf16);

}  // namespace System::String
