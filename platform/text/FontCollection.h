#pragma once
// The installed fonts as families of faces, the way text drawing asks for
// them: fontconfig finds the files, and the names, weights and styles are read
// from each face's own tables (fontconfig merges equal names of two
// languages, so its family list cannot say which languages name a family).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontStyle.h"

namespace Platform::Text {

class FontFace;
class FontCollection;
class FontFamily;

enum FontSimulations : uint32_t { simulationNone = 0, simulationBold = 1, simulationOblique = 2 };

// One name of a name table in each language it is given in.
struct LocalizedNames {
    struct Entry {
        std::string locale;  // "en-US"
        std::wstring name;
    };
    std::vector<Entry> entries;

    // The name in that locale (any case of the tag); null when there is none.
    const std::wstring* find(std::string_view locale) const;
    bool empty() const { return entries.empty(); }
};

// What the collection keeps of one face of one file.
struct FontRecord {
    std::string file;  // the real path, links resolved
    int32_t faceIndex = 0;
    int32_t weight = 400;  // 1 to 999
    int32_t stretch = 5;   // 1 to 9
    FontStyle style = FontStyle::normal;
    LocalizedNames familyNames;       // typographic family (name 16), else name 1
    LocalizedNames win32FamilyNames;  // name 1
    const FontFamily* family = nullptr;

    // The faces of this record made so far, one per set of simulations.
    mutable std::mutex faceMutex;
    mutable std::shared_ptr<FontFace> faces[4];
};

// One face of a family, with the simulations a match asked for. Keeps its
// collection alive.
class CollectionFont {
public:
    CollectionFont() = default;
    CollectionFont(std::shared_ptr<const FontCollection> collection, const FontRecord* record, uint32_t simulations = 0)
        : collection_(std::move(collection)), record_(record), simulations_(simulations)
    {
    }

    explicit operator bool() const { return record_ != nullptr; }
    const FontRecord& record() const { return *record_; }
    const std::string& file() const { return record_->file; }
    int32_t faceIndex() const { return record_->faceIndex; }
    int32_t weight() const { return record_->weight; }
    int32_t stretch() const { return record_->stretch; }
    FontStyle style() const { return record_->style; }
    uint32_t simulations() const { return simulations_; }
    const LocalizedNames& win32FamilyNames() const { return record_->win32FamilyNames; }
    const FontFamily& family() const { return *record_->family; }
    const std::shared_ptr<const FontCollection>& collection() const { return collection_; }

    // The face of this font, shared by every caller (it caches its glyphs).
    // Throws std::runtime_error when the file can no longer be read.
    std::shared_ptr<FontFace> createFontFace() const;

    bool operator==(const CollectionFont& other) const
    {
        return record_ == other.record_ && simulations_ == other.simulations_;
    }

private:
    std::shared_ptr<const FontCollection> collection_;
    const FontRecord* record_ = nullptr;
    uint32_t simulations_ = 0;
};

class FontFamily {
public:
    const LocalizedNames& familyNames() const { return names_; }
    size_t fontCount() const { return fonts_.size(); }
    // Upright faces first, then by weight, stretch and file.
    const FontRecord& font(size_t index) const { return *fonts_[index]; }

    // The face nearest to the wish (stretch first, then style, then weight
    // by the CSS rules), with a bold or oblique simulation where the family
    // has nothing near enough. Null record when the family is empty.
    const FontRecord* firstMatchingFont(int32_t weight, int32_t stretch, FontStyle style, uint32_t* simulations) const;

private:
    friend class FontCollection;
    LocalizedNames names_;
    std::wstring key_;  // the en-US name (else the first), the sort key
    std::vector<const FontRecord*> fonts_;
};

class FontCollection : public std::enable_shared_from_this<FontCollection> {
public:
    // The fonts fontconfig's configuration lists, read once per process.
    static std::shared_ptr<const FontCollection> system();
    // A collection read now from fontconfig's current configuration.
    static std::shared_ptr<const FontCollection> build();
    // A collection of the given files (every face of each); for tests.
    static std::shared_ptr<const FontCollection> fromFiles(const std::vector<std::string>& files);

    // Sorted by name (en-US, else the first language given).
    size_t familyCount() const { return families_.size(); }
    const FontFamily& family(size_t index) const { return *families_[index]; }
    // The family of that name in any language, ignoring case; -1 when none.
    int64_t findFamilyName(std::wstring_view name) const;

    CollectionFont font(const FontRecord& record, uint32_t simulations = 0) const
    {
        return CollectionFont(shared_from_this(), &record, simulations);
    }

private:
    void addFiles(std::vector<std::pair<std::string, int32_t>> faces);

    std::vector<std::unique_ptr<FontRecord>> records_;
    std::vector<std::unique_ptr<FontFamily>> families_;
};

}  // namespace Platform::Text
