#pragma once
// Choice items: a select over a list of named values that the effect defines,
// its button form, and the select over the installed fonts.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemSelect : public EffectItem {
public:
    // The choice list of select-like items, shared by every item built on it.
    class SharedList {
    public:
        // Copies the label into the list's own storage.
        void addText(int32_t value, const std::wstring& label);
        // A value that is already listed keeps its first label.
        void addEntry(int32_t value, const wchar_t* label);
        // Indexes labels not yet indexed, in ascending value order, so a label
        // shared by two values maps to the smaller one.
        void updateIndex();
        // Throws std::out_of_range "invalid unordered_map<K, T> key".
        int32_t getValue(const std::wstring& label) const;
        bool contains(const std::wstring& label) const;
        // Throws std::out_of_range "invalid map<K, T> key".
        const wchar_t* getLabel(int32_t value) const;
        bool hasValue(int32_t value) const { return entries.count(value) != 0; }
        // The value itself when listed, else the smallest value.
        int32_t validValue(int32_t value) const;

        struct Utf16Hash {
            size_t operator()(const std::wstring& text) const;
        };

        std::map<int32_t, const wchar_t*> entries;
        std::unordered_map<std::wstring, int32_t, Utf16Hash> index;
        std::list<std::wstring> storage;
    };

    EffectItemSelect(EffectBase& owner, std::wstring name, int32_t value, std::shared_ptr<const SharedList> list,
                     uint8_t type = typeSelect);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The label of the value.
    std::string toString() const override;
    // A label that is not listed keeps the value.
    void fromString(std::string_view text) override;
    // A value text of at most two bytes is the number itself.
    void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                       bool integerForm) override;

    std::shared_ptr<const SharedList> list;
    int32_t value;

    // The wipe names of the drawing resources, values = transition indexes;
    // the resource service installs it at start-up.
    static void setTransitionList(std::shared_ptr<const SharedList> list);
    static std::shared_ptr<const SharedList> getTransitionList();

protected:
    EffectItemSelect(const EffectItemSelect& other) = default;
};

class EffectItemSelectButton : public EffectItemSelect, public ButtonRowPlacement {
public:
    EffectItemSelectButton(EffectBase& owner, std::wstring name, int32_t value, std::shared_ptr<const SharedList> list);
};

class EffectItemFontSelect : public EffectItemSelect {
public:
    // The value of the named font, or the default font's. A name that is not
    // installed throws "invalid unordered_map<K, T> key".
    EffectItemFontSelect(EffectBase& owner, std::wstring name, const wchar_t* fontName = nullptr);

    // A value that is not listed (its font gone, or no font list at all)
    // never fails a save: it writes the default font's label, or the number
    // itself without a list, with one WARN.
    std::string toString() const override;

    // The installed font families, sorted for display; the font manager
    // installs this when it starts.
    using FontNames = std::function<std::vector<std::wstring>()>;
    static void setFontNames(FontNames names);
    // Installs the fonts fontconfig lists, sorted by name, unless a source
    // is installed already; the font manager replaces it when it starts.
    static void useInstalledFonts();
    // The process-wide list, built on first use once the font names are known,
    // and never rebuilt: values 0, 1, 2... in the given order.
    static std::shared_ptr<const SharedList> getFontList();
    // The entry of the default font family setting (0 when none matches).
    static int32_t getDefaultFontIndex();
};

// The order of font names in lists: letter case ignored, digit runs by
// their value ("Font 2" before "Font 10"), then the plain text.
bool fontNameLess(const std::wstring& a, const std::wstring& b);

}  // namespace Effect
