#pragma once
// What a panel of several numbered instances builds before its panel base:
// the title and section name with ":" and the instance's number from 1.
#include <string>

namespace Component {

template <class T>
class MultiInstanceComponent {
public:
    MultiInstanceComponent(const wchar_t* baseTitle, const char* baseSection, int index_)
        : instanceTitle(std::wstring(baseTitle) + L":" + std::to_wstring(index_ + 1)),
          instanceSectionName(std::string(baseSection) + ":" + std::to_string(index_ + 1)),
          index(index_)
    {
    }

    const std::wstring instanceTitle;
    const std::string instanceSectionName;
    const int index;
};

}  // namespace Component
