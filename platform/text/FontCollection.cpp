#include "platform/text/FontCollection.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/text/FontFace.h"
#include "platform/text/FreeTypeInternal.h"
#include "platform/text/LocaleName.h"
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

namespace Platform::Text {

namespace {

wchar_t foldCase(wchar_t c)
{
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<wchar_t>(c - 0xFF21 + 0xFF41);
    return c;
}

bool equalFolded(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

// Code-unit order of the UTF-16 forms, so that the order does not follow the
// width of wchar_t.
bool lessUtf16(std::wstring_view a, std::wstring_view b)
{
    auto unit = [](char32_t c, int part) -> uint32_t {
        if (c < 0x10000) return part == 0 ? c : 0;
        c -= 0x10000;
        return part == 0 ? 0xD800 + (c >> 10) : 0xDC00 + (c & 0x3FF);
    };
    size_t i = 0, j = 0;
    int pi = 0, pj = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t x = unit(static_cast<char32_t>(a[i]), pi);
        const uint32_t y = unit(static_cast<char32_t>(b[j]), pj);
        if (x != y) return x < y;
        if (static_cast<char32_t>(a[i]) >= 0x10000 && pi == 0)
            pi = 1;
        else {
            pi = 0;
            ++i;
        }
        if (static_cast<char32_t>(b[j]) >= 0x10000 && pj == 0)
            pj = 1;
        else {
            pj = 0;
            ++j;
        }
    }
    return i == a.size() && j < b.size();
}

std::wstring decodeUtf16BigEndian(const FT_Byte* bytes, FT_UInt length)
{
    std::wstring text;
    for (FT_UInt i = 0; i + 1 < length; i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
            const char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

// The Windows-platform names of one id, in the table's order of languages.
LocalizedNames readNames(FT_Face face, FT_UShort nameId)
{
    LocalizedNames names;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    std::wstring macName;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry;
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != nameId) continue;
        if (entry.platform_id == TT_PLATFORM_MICROSOFT &&
            (entry.encoding_id == TT_MS_ID_UNICODE_CS || entry.encoding_id == TT_MS_ID_UCS_4 ||
             entry.encoding_id == TT_MS_ID_SYMBOL_CS)) {
            std::string_view locale = localeNameOfLanguageId(entry.language_id);
            if (locale.empty()) continue;
            std::wstring name = decodeUtf16BigEndian(entry.string, entry.string_len);
            if (name.empty() || names.find(locale)) continue;
            names.entries.push_back({std::string(locale), std::move(name)});
        } else if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.language_id == TT_MAC_LANGID_ENGLISH &&
                   macName.empty()) {
            for (FT_UInt k = 0; k < entry.string_len; ++k)
                if (entry.string[k] < 0x80) macName += static_cast<wchar_t>(entry.string[k]);
        }
    }
    if (names.empty() && !macName.empty()) names.entries.push_back({"en-US", macName});
    return names;
}

const std::wstring& preferredName(const LocalizedNames& names)
{
    if (const std::wstring* english = names.find("en-US")) return *english;
    return names.entries.front().name;
}

std::vector<std::pair<std::string, int32_t>> fontconfigFaces()
{
    std::vector<std::pair<std::string, int32_t>> faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            // Named instances of a variable font share their file's base face.
            faces.emplace_back(reinterpret_cast<const char*>(file), index & 0xFFFF);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return faces;
}

// The CSS rank of an available weight for a wish: lower is better.
int64_t weightRank(int32_t wanted, int32_t weight)
{
    auto above = [&](int32_t from) { return static_cast<int64_t>(weight - from); };
    auto below = [&](int32_t from) { return static_cast<int64_t>(from - weight); };
    if (weight == wanted) return 0;
    if (wanted >= 400 && wanted <= 500) {
        if (weight > wanted && weight <= 500) return above(wanted);
        if (weight < wanted) return 1000 + below(wanted);
        return 2000 + above(wanted);
    }
    if (wanted < 400) {
        if (weight < wanted) return below(wanted);
        return 1000 + above(wanted);
    }
    if (weight > wanted) return above(wanted);
    return 1000 + below(wanted);
}

int styleRank(FontStyle wanted, FontStyle style)
{
    if (style == wanted) return 0;
    if (wanted == FontStyle::normal) return style == FontStyle::oblique ? 1 : 2;
    return style == FontStyle::normal ? 2 : 1;
}

}  // namespace

const std::wstring* LocalizedNames::find(std::string_view locale) const
{
    for (const Entry& entry : entries)
        if (sameLocaleName(entry.locale, locale)) return &entry.name;
    return nullptr;
}

std::shared_ptr<FontFace> CollectionFont::createFontFace() const
{
    const FontRecord& record = *record_;
    std::lock_guard lock(record.faceMutex);
    std::shared_ptr<FontFace>& face = record.faces[simulations_ & 3];
    if (!face) face = std::make_shared<FontFace>(record.file, record.faceIndex, simulations_);
    return face;
}

const FontRecord* FontFamily::firstMatchingFont(int32_t weight, int32_t stretch, FontStyle style,
                                                uint32_t* simulations) const
{
    const FontRecord* best = nullptr;
    std::tuple<int, int, int64_t> bestKey{INT_MAX, INT_MAX, INT64_MAX};
    for (const FontRecord* record : fonts_) {
        const std::tuple<int, int, int64_t> key{std::abs(record->stretch - stretch), styleRank(style, record->style),
                                                weightRank(weight, record->weight)};
        if (key < bestKey) {
            bestKey = key;
            best = record;
        }
    }
    if (simulations) {
        *simulations = 0;
        if (best) {
            if (weight >= 600 && best->weight < 600) *simulations |= simulationBold;
            if (style != FontStyle::normal && best->style == FontStyle::normal) *simulations |= simulationOblique;
        }
    }
    return best;
}

std::shared_ptr<const FontCollection> FontCollection::system()
{
    static std::once_flag once;
    static std::shared_ptr<const FontCollection> collection;
    std::call_once(once, [] { collection = build(); });
    return collection;
}

std::shared_ptr<const FontCollection> FontCollection::build()
{
    auto collection = std::make_shared<FontCollection>();
    collection->addFiles(fontconfigFaces());
    return collection;
}

std::shared_ptr<const FontCollection> FontCollection::fromFiles(const std::vector<std::string>& files)
{
    std::vector<std::pair<std::string, int32_t>> faces;
    for (const std::string& file : files) {
        FT_Face face = Internal::openFace(file, -1);
        const int32_t count = face ? static_cast<int32_t>(face->num_faces) : 0;
        Internal::closeFace(face);
        for (int32_t i = 0; i < count; ++i) faces.emplace_back(file, i);
    }
    auto collection = std::make_shared<FontCollection>();
    collection->addFiles(std::move(faces));
    return collection;
}

void FontCollection::addFiles(std::vector<std::pair<std::string, int32_t>> faces)
{
    // One file reached through two paths (a link) is one font.
    for (auto& [file, index] : faces) {
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(file, error);
        if (!error) file = real.string();
    }
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());

    std::map<std::wstring, FontFamily*, bool (*)(std::wstring_view, std::wstring_view)> byKey(
        [](std::wstring_view a, std::wstring_view b) { return lessUtf16(a, b); });
    for (const auto& [file, index] : faces) {
        FT_Face face = Internal::openFace(file, index);
        if (!face) continue;
        if (!FT_IS_SFNT(face)) {
            Internal::closeFace(face);
            continue;
        }
        auto record = std::make_unique<FontRecord>();
        record->file = file;
        record->faceIndex = index;
        record->win32FamilyNames = readNames(face, TT_NAME_ID_FONT_FAMILY);
        record->familyNames = readNames(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
        if (record->familyNames.empty()) record->familyNames = record->win32FamilyNames;
        if (record->familyNames.empty() && face->family_name)
            for (const char* c = face->family_name; *c; ++c)
                if (static_cast<unsigned char>(*c) < 0x80) {
                    if (record->familyNames.empty()) record->familyNames.entries.push_back({"en-US", L""});
                    record->familyNames.entries.back().name += static_cast<wchar_t>(*c);
                }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) {
            int32_t weight = os2->usWeightClass;
            if (weight > 0 && weight < 10) weight *= 100;
            record->weight = std::clamp(weight, 1, 999);
            record->stretch = std::clamp<int32_t>(os2->usWidthClass, 1, 9);
            if (os2->fsSelection & (1 << 9))
                record->style = FontStyle::oblique;
            else if (os2->fsSelection & 1)
                record->style = FontStyle::italic;
        } else {
            record->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
            if (face->style_flags & FT_STYLE_FLAG_ITALIC) record->style = FontStyle::italic;
        }
        Internal::closeFace(face);
        if (record->familyNames.empty()) continue;

        const std::wstring& key = preferredName(record->familyNames);
        FontFamily*& family = byKey[key];
        if (!family) {
            families_.push_back(std::make_unique<FontFamily>());
            family = families_.back().get();
            family->names_ = record->familyNames;
            family->key_ = key;
        }
        record->family = family;
        family->fonts_.push_back(record.get());
        records_.push_back(std::move(record));
    }
    std::sort(families_.begin(), families_.end(),
              [](const auto& a, const auto& b) { return lessUtf16(a->key_, b->key_); });
    for (auto& family : families_)
        std::stable_sort(family->fonts_.begin(), family->fonts_.end(), [](const FontRecord* a, const FontRecord* b) {
            return std::tie(a->style, a->weight, a->stretch, a->file, a->faceIndex) <
                   std::tie(b->style, b->weight, b->stretch, b->file, b->faceIndex);
        });
}

int64_t FontCollection::findFamilyName(std::wstring_view name) const
{
    for (size_t i = 0; i < families_.size(); ++i)
        for (const LocalizedNames::Entry& entry : families_[i]->names_.entries)
            if (equalFolded(entry.name, name)) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace Platform::Text
