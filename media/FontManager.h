#pragma once
// The installed fonts by name, as the font menu, the font item of text
// objects and scripts offer them: one menu entry per Win32 family name of an
// upright face, the first face found for a name winning; and the face a
// name with bold and italic wishes resolves to.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/MenuDefineBase.h"
#include "platform/text/FontCollection.h"

namespace Media {

class FontDefine final : public Menu::MenuDefineBase {
public:
    // Section "Font"; hidden by default unless the family has a name in the
    // user's locale.
    FontDefine(std::wstring name, Platform::Text::CollectionFont font, bool localised, int32_t order);

    const std::wstring& getName() const override { return name_; }
    const Platform::Text::CollectionFont& getFont() const { return font_; }

private:
    std::wstring name_;
    Platform::Text::CollectionFont font_;
};

class FontManager {
public:
    // The manager text drawing asks for fonts; the Direct2D service owns it
    // and it is the process's manager from construction to destruction.
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    static FontManager* instance();

    // Fills the map once from the installed fonts, named in the locale
    // ("ja-JP"; none: only en-US names are looked up). Throws when the font
    // collection cannot be read at all.
    void registerFont();
    void registerFont(std::shared_ptr<const Platform::Text::FontCollection> collection,
                      const std::optional<std::string>& locale);

    // The registered face, or its family's face nearest to weight + 200
    // (bold) and the italic style; an unknown name gives the default
    // family's face (index 0 when that family is missing) at 600 or 400.
    Platform::Text::CollectionFont getFont(const std::wstring& name, bool bold, bool italic) const;

    // By name in natural order; ties in UTF-16 order.
    std::vector<FontDefine*> getFontDefineListByName() const;
    // By "order"; ties by name in UTF-16 order, so equal orders keep one order.
    std::vector<FontDefine*> getFontDefineList() const;

    // The names for the font item of text objects (getFontDefineListByName).
    std::vector<std::wstring> getFontNames() const;

private:
    std::shared_ptr<const Platform::Text::FontCollection> collection_;
    std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts_;
    int32_t counter_ = 0;
};

}  // namespace Media
