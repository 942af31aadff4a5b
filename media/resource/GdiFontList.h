#pragma once
// The normal and bold fonts of dialog windows and native controls, from the
// style value "Control" of section "Font".
#include <memory>

#include "core/IniFile.h"
#include "platform/text/Font.h"

namespace Resource {

class GdiFontList {
public:
    explicit GdiFontList(const System::IniFile& styleConfig);
    ~GdiFontList();
    GdiFontList(const GdiFontList&) = delete;
    GdiFontList& operator=(const GdiFontList&) = delete;

    std::shared_ptr<Platform::Text::Font> normal;
    std::shared_ptr<Platform::Text::Font> bold;
};

}  // namespace Resource
