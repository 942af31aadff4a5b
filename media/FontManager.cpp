#include "media/FontManager.h"

#include <algorithm>
#include <atomic>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/StringCompare.h"
#include "core/StringConvert.h"
#include "effect/EffectItemSelect.h"
#include "platform/text/LocaleName.h"

namespace Media {

namespace {

using Platform::Text::FontCollection;
using Platform::Text::FontFamily;
using Platform::Text::FontRecord;
using Platform::Text::FontStyle;
using Platform::Text::LocalizedNames;

constexpr int32_t failed = static_cast<int32_t>(0x80004005);  // E_FAIL

std::atomic<FontManager*> current{nullptr};

// The name in the locale, else en-US, else the first the font gives (a
// font named in one other language only stays reachable).
const std::wstring* pickName(const LocalizedNames& names, const std::optional<std::string>& locale, bool* localised)
{
    if (localised) *localised = false;
    if (locale) {
        if (const std::wstring* name = names.find(*locale)) {
            if (localised) *localised = true;
            return name;
        }
    }
    if (const std::wstring* name = names.find("en-US")) return name;
    return names.empty() ? nullptr : &names.entries.front().name;
}

bool lessUtf16(const std::wstring& a, const std::wstring& b)
{
    return System::String::toUtf16(a) < System::String::toUtf16(b);
}

}  // namespace

FontDefine::FontDefine(std::wstring name, Platform::Text::CollectionFont font, bool localised, int32_t order)
    : MenuDefineBase("Font", name, order, L"", localised), name_(std::move(name)), font_(std::move(font))
{
}

FontManager::FontManager()
{
    current.store(this);
}

FontManager::~FontManager()
{
    FontManager* self = this;
    current.compare_exchange_strong(self, nullptr);
}

FontManager* FontManager::instance()
{
    return current.load();
}

void FontManager::registerFont()
{
    registerFont(FontCollection::system(), Platform::Text::userLocaleName());
}

void FontManager::registerFont(std::shared_ptr<const FontCollection> collection,
                               const std::optional<std::string>& locale)
{
    if (!collection)
        throw System::makeHResultException("writeFactory->GetSystemFontCollection", "Media::FontManager::registerFont",
                                           failed);
    if (collection_) return;  // filled once
    collection_ = std::move(collection);
    fonts_.reserve(collection_->familyCount());
    for (size_t f = 0; f < collection_->familyCount(); ++f) {
        const FontFamily& family = collection_->family(f);
        bool localised = false;
        const std::wstring* familyName = pickName(family.familyNames(), locale, &localised);
        if (!familyName) continue;
        for (size_t i = 0; i < family.fontCount(); ++i) {
            const FontRecord& record = family.font(i);
            if (record.style != FontStyle::normal) continue;
            const std::wstring* win32 = pickName(record.win32FamilyNames, locale, nullptr);
            const std::wstring& name = win32 ? *win32 : *familyName;
            const int32_t order = counter_++;
            if (fonts_.contains(name)) continue;
            fonts_.emplace(name, std::make_unique<FontDefine>(name, collection_->font(record), localised, order));
            System::Log::infoW("Media::FontManager::registerFont", L"register font [%s]%c", name,
                               localised ? L'*' : L' ');
        }
    }
    Effect::EffectItemFontSelect::setFontNames([names = getFontNames()] { return names; });
}

Platform::Text::CollectionFont FontManager::getFont(const std::wstring& name, bool bold, bool italic) const
{
    constexpr const char* place = "Media::FontManager::getFont";
    auto found = fonts_.find(name);
    if (found == fonts_.end()) {
        std::shared_ptr<const FontCollection> collection = collection_ ? collection_ : FontCollection::system();
        if (!collection)
            throw System::makeHResultException("Direct2DService::Get().writeFactory->GetSystemFontCollection", place,
                                               failed);
        int64_t index = collection->findFamilyName(Global::defaultFontFamily);
        if (index < 0) index = 0;
        if (static_cast<size_t>(index) >= collection->familyCount())
            throw System::makeHResultException("collection->GetFontFamily", place, failed);
        uint32_t simulations = 0;
        const FontRecord* record =
            collection->family(static_cast<size_t>(index))
                .firstMatchingFont(bold ? 600 : 400, 5, italic ? FontStyle::italic : FontStyle::normal, &simulations);
        if (!record) throw System::makeHResultException("family->GetFirstMatchingFont", place, failed);
        return collection->font(*record, simulations);
    }
    const Platform::Text::CollectionFont& font = found->second->getFont();
    if (!bold && !italic) return font;
    int32_t weight = font.weight();
    FontStyle style = font.style();
    if (bold) weight = std::clamp(weight + 200, 1, 999);
    if (italic) style = FontStyle::italic;
    uint32_t simulations = 0;
    const FontRecord* record = font.family().firstMatchingFont(weight, font.stretch(), style, &simulations);
    if (!record) throw System::makeHResultException("family->GetFirstMatchingFont", place, failed);
    return font.collection()->font(*record, simulations);
}

std::vector<FontDefine*> FontManager::getFontDefineListByName() const
{
    std::vector<FontDefine*> list;
    list.reserve(fonts_.size());
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) {
        const int order = System::compareNatural(a->getName(), b->getName());
        return order != 0 ? order < 0 : lessUtf16(a->getName(), b->getName());
    });
    return list;
}

std::vector<FontDefine*> FontManager::getFontDefineList() const
{
    std::vector<FontDefine*> list;
    list.reserve(fonts_.size());
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) {
        if (a->order != b->order) return a->order < b->order;
        return lessUtf16(a->getName(), b->getName());
    });
    return list;
}

std::vector<std::wstring> FontManager::getFontNames() const
{
    std::vector<std::wstring> names;
    for (const FontDefine* define : getFontDefineListByName()) names.push_back(define->getName());
    return names;
}

}  // namespace Media
