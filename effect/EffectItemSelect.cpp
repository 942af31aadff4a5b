#include "effect/EffectItemSelect.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/ItemText.h"
#include "platform/text/FontFamilies.h"

namespace Effect {

size_t EffectItemSelect::SharedList::Utf16Hash::operator()(const std::wstring& text) const
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char16_t unit : System::String::toUtf16(text)) {
        h = (h ^ (unit & 0xFF)) * 0x100000001b3ULL;
        h = (h ^ (unit >> 8)) * 0x100000001b3ULL;
    }
    return static_cast<size_t>(h);
}

void EffectItemSelect::SharedList::addText(int32_t value, const std::wstring& label)
{
    storage.push_back(label);
    addEntry(value, storage.back().c_str());
}

void EffectItemSelect::SharedList::addEntry(int32_t value, const wchar_t* label)
{
    entries.emplace(value, label);
    updateIndex();
}

void EffectItemSelect::SharedList::updateIndex()
{
    if (index.size() >= entries.size()) return;
    for (const auto& [value, label] : entries) index.emplace(label, value);
}

int32_t EffectItemSelect::SharedList::getValue(const std::wstring& label) const
{
    const auto it = index.find(label);
    if (it == index.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return it->second;
}

bool EffectItemSelect::SharedList::contains(const std::wstring& label) const
{
    return index.count(label) != 0;
}

const wchar_t* EffectItemSelect::SharedList::getLabel(int32_t value) const
{
    const auto it = entries.find(value);
    if (it == entries.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

int32_t EffectItemSelect::SharedList::validValue(int32_t value) const
{
    if (entries.empty() || hasValue(value)) return value;
    return entries.begin()->first;
}

EffectItemSelect::EffectItemSelect(EffectBase& owner, std::wstring name, int32_t value,
                                   std::shared_ptr<const SharedList> list, uint8_t type)
    : EffectItem(owner, type, std::move(name)),
      list(list ? std::move(list) : std::make_shared<SharedList>()),
      value(value)
{
}

void EffectItemSelect::copyFrom(const EffectItem& other)
{
    value = same<EffectItemSelect>(other, "Effect::EffectItemSelect::copyFrom").value;
}

bool EffectItemSelect::isEqual(const EffectItem& other) const
{
    return value == same<EffectItemSelect>(other, "Effect::EffectItemSelect::isEqual").value;
}

std::unique_ptr<EffectItem> EffectItemSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemSelect(*this));
}

std::string EffectItemSelect::toString() const
{
    return System::String::wideToUtf8(list->getLabel(value));
}

void EffectItemSelect::fromString(std::string_view text)
{
    const std::wstring label = System::String::utf8ToWide(text);
    if (list->contains(label)) value = list->validValue(list->getValue(label));
}

void EffectItemSelect::fromKmoString(std::string_view text, const std::wstring&, const std::wstring&, bool)
{
    if (text.size() <= 2) {
        try {
            value = list->validValue(ItemText::toInt(text));
            return;
        } catch (const std::exception&) {
        }
    }
    fromString(text);
}

EffectItemSelectButton::EffectItemSelectButton(EffectBase& owner, std::wstring name, int32_t value,
                                               std::shared_ptr<const SharedList> list)
    : EffectItemSelect(owner, std::move(name), value, std::move(list), typeSelectButton)
{
}

namespace {

struct FontListState {
    std::mutex mutex;
    EffectItemFontSelect::FontNames names;
    std::shared_ptr<EffectItemSelect::SharedList> list;
    int32_t defaultIndex = 0;
};

FontListState& fontState()
{
    static FontListState state;
    return state;
}

}  // namespace

void EffectItemFontSelect::setFontNames(FontNames names)
{
    std::lock_guard lock(fontState().mutex);
    fontState().names = std::move(names);
}

std::shared_ptr<const EffectItemSelect::SharedList> EffectItemFontSelect::getFontList()
{
    FontListState& state = fontState();
    std::lock_guard lock(state.mutex);
    if (state.list) return state.list;
    if (!state.names) return std::make_shared<SharedList>();  // not known yet: nothing is kept
    auto list = std::make_shared<SharedList>();
    int32_t value = 0;
    bool found = false;
    for (const std::wstring& family : state.names()) {
        if (!found && family == Global::defaultFontFamily) {
            state.defaultIndex = value;
            found = true;
        }
        // One index pass at the end: a machine may have thousands of fonts.
        list->storage.push_back(family);
        list->entries.emplace(value++, list->storage.back().c_str());
    }
    list->updateIndex();
    state.list = std::move(list);
    return state.list;
}

void EffectItemFontSelect::useInstalledFonts()
{
    std::lock_guard lock(fontState().mutex);
    if (fontState().names) return;
    fontState().names = [] {
        std::vector<std::wstring> names;
        for (const std::string& family : Platform::Text::listFontFamilies())
            names.push_back(System::String::utf8ToWide(family));
        std::sort(names.begin(), names.end(), fontNameLess);
        return names;
    };
}

int32_t EffectItemFontSelect::getDefaultFontIndex()
{
    getFontList();
    std::lock_guard lock(fontState().mutex);
    return fontState().defaultIndex;
}

EffectItemFontSelect::EffectItemFontSelect(EffectBase& owner, std::wstring name, const wchar_t* fontName)
    : EffectItemSelect(owner, std::move(name), 0, getFontList(), typeFontSelect)
{
    value = fontName ? list->getValue(fontName) : getDefaultFontIndex();
}

std::string EffectItemFontSelect::toString() const
{
    if (list->hasValue(value)) return System::String::wideToUtf8(list->getLabel(value));
    if (list->entries.empty()) {
        System::Log::warnW("Effect::EffectItemFontSelect::toString", L"font list empty. [%s] written as %d", name,
                           value);
        return std::to_string(value);
    }
    int32_t fallback = getDefaultFontIndex();
    if (!list->hasValue(fallback)) fallback = list->entries.begin()->first;
    const wchar_t* label = list->getLabel(fallback);
    System::Log::warnW("Effect::EffectItemFontSelect::toString", L"font not listed. [%s] value=%d written as [%s]",
                       name, value, std::wstring(label));
    return System::String::wideToUtf8(label);
}

bool fontNameLess(const std::wstring& a, const std::wstring& b)
{
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && a[ie] == L'0') ++ie;
            while (je < b.size() && b[je] == L'0') ++je;
            size_t in = ie, jn = je;
            while (in < a.size() && digit(a[in])) ++in;
            while (jn < b.size() && digit(b[jn])) ++jn;
            if (in - ie != jn - je) return in - ie < jn - je;
            const int c = a.compare(ie, in - ie, b, je, jn - je);
            if (c != 0) return c < 0;
            i = in, j = jn;
            continue;
        }
        const wchar_t x = lower(a[i]), y = lower(b[j]);
        if (x != y) return x < y;
        ++i, ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

namespace {

std::shared_ptr<const EffectItemSelect::SharedList>& transitionSlot()
{
    static std::shared_ptr<const EffectItemSelect::SharedList> slot;
    return slot;
}

}  // namespace

void EffectItemSelect::setTransitionList(std::shared_ptr<const SharedList> list)
{
    transitionSlot() = std::move(list);
}

std::shared_ptr<const EffectItemSelect::SharedList> EffectItemSelect::getTransitionList()
{
    return transitionSlot();
}

}  // namespace Effect
