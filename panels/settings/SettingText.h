#pragma once
// The translated forms the panel shows: effect and item names through the
// language's Effect table while a language is loaded.
#include <string>

namespace Component {

std::wstring effectText(const std::wstring& text);
// Through the Menu table.
std::wstring menuText(const std::wstring& text);

}  // namespace Component
