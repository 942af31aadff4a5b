#include "platform/text/FontFace.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/text/FontCollection.h"
#include "platform/text/FreeTypeInternal.h"
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

namespace Platform::Text {

namespace Internal {

FT_Library freeTypeLibrary()
{
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) throw std::runtime_error("FreeType cannot start");
        return created;
    }();
    return library;
}

std::mutex& freeTypeMutex()
{
    static std::mutex mutex;
    return mutex;
}

FT_Face openFace(const std::string& file, int32_t faceIndex)
{
    std::lock_guard lock(freeTypeMutex());
    FT_Face face = nullptr;
    if (FT_New_Face(freeTypeLibrary(), file.c_str(), faceIndex, &face) != 0) return nullptr;
    return face;
}

void closeFace(FT_Face face)
{
    if (!face) return;
    std::lock_guard lock(freeTypeMutex());
    FT_Done_Face(face);
}

}  // namespace Internal

namespace {

// The slant of the oblique simulation (about 12 degrees) and the stroke the
// bold one adds, a 24th of the em.
constexpr double obliqueShear = 0.2126;
constexpr int boldDivisor = 24;

struct PathCollector {
    GlyphPath* path;
};

int moveTo(const FT_Vector* to, void* user)
{
    static_cast<PathCollector*>(user)->path->beginFigure(to->x, -to->y);
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    static_cast<PathCollector*>(user)->path->addLine(to->x, -to->y);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    static_cast<PathCollector*>(user)->path->addQuadraticBezier(control->x, -control->y, to->x, -to->y);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<PathCollector*>(user)->path->addBezier(c1->x, -c1->y, c2->x, -c2->y, to->x, -to->y);
    return 0;
}

uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Bounds-checked reads of an OpenType table.
struct TableReader {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool u16(size_t offset, uint16_t& value) const
    {
        if (offset + 2 > size) return false;
        value = readU16(data + offset);
        return true;
    }
    bool u32(size_t offset, uint32_t& value) const
    {
        uint16_t high, low;
        if (!u16(offset, high) || !u16(offset + 2, low)) return false;
        value = static_cast<uint32_t>(high) << 16 | low;
        return true;
    }
};

// The coverage index of a glyph, or -1.
int coverageIndex(const TableReader& t, size_t coverage, uint16_t glyph)
{
    uint16_t format, count;
    if (!t.u16(coverage, format) || !t.u16(coverage + 2, count)) return -1;
    if (format == 1) {
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t g;
            if (!t.u16(coverage + 4 + i * 2u, g)) return -1;
            if (g == glyph) return i;
        }
    } else if (format == 2) {
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t start, end, index;
            const size_t range = coverage + 4 + i * 6u;
            if (!t.u16(range, start) || !t.u16(range + 2, end) || !t.u16(range + 4, index)) return -1;
            if (glyph >= start && glyph <= end) return index + (glyph - start);
        }
    }
    return -1;
}

// Applies one single-substitution lookup (type 1, or through an extension)
// of GSUB to a glyph; false when the lookup does not cover it.
bool singleSubstitute(const TableReader& gsub, unsigned lookupIndex, uint16_t glyph, uint16_t& result)
{
    uint16_t lookupListOffset, lookupCount, lookupOffset, type, subtableCount;
    if (!gsub.u16(8, lookupListOffset) || !gsub.u16(lookupListOffset, lookupCount) || lookupIndex >= lookupCount ||
        !gsub.u16(lookupListOffset + 2 + lookupIndex * 2u, lookupOffset))
        return false;
    const size_t lookup = static_cast<size_t>(lookupListOffset) + lookupOffset;
    if (!gsub.u16(lookup, type) || !gsub.u16(lookup + 4, subtableCount)) return false;
    for (uint16_t i = 0; i < subtableCount; ++i) {
        uint16_t offset;
        if (!gsub.u16(lookup + 6 + i * 2u, offset)) return false;
        size_t subtable = lookup + offset;
        uint16_t subtableType = type;
        if (type == 7) {
            uint16_t format;
            uint32_t extension;
            if (!gsub.u16(subtable, format) || format != 1 || !gsub.u16(subtable + 2, subtableType) ||
                !gsub.u32(subtable + 4, extension))
                continue;
            subtable += extension;
        }
        if (subtableType != 1) continue;
        uint16_t format, coverage;
        if (!gsub.u16(subtable, format) || !gsub.u16(subtable + 2, coverage)) continue;
        const int index = coverageIndex(gsub, subtable + coverage, glyph);
        if (index < 0) continue;
        if (format == 1) {
            uint16_t delta;
            if (!gsub.u16(subtable + 4, delta)) continue;
            result = static_cast<uint16_t>(glyph + delta);
            return true;
        }
        if (format == 2) {
            uint16_t count, substitute;
            if (!gsub.u16(subtable + 4, count) || index >= count ||
                !gsub.u16(subtable + 6 + static_cast<size_t>(index) * 2, substitute))
                continue;
            result = substitute;
            return true;
        }
    }
    return false;
}

}  // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    bool scalable = true;
    bool hasLayers = false;
    int strike = -1;
    float strikePpem = 0;
    std::vector<unsigned> verticalLookups;
    hb_blob_t* gsub = nullptr;
    bool hasVorg = false;
    int16_t vorgDefault = 0;
    std::vector<std::pair<uint16_t, int16_t>> vorg;

    mutable std::mutex mutex;
    mutable std::unordered_map<uint16_t, GlyphMetrics> metrics;
    mutable std::unordered_map<uint16_t, std::shared_ptr<const GlyphPath>> outlines;
    mutable std::unordered_map<uint16_t, uint16_t> variants;
    mutable std::unordered_map<uint16_t, std::shared_ptr<const ColorBitmap>> bitmaps;

    ~Impl()
    {
        if (gsub) hb_blob_destroy(gsub);
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        Internal::closeFace(face);
    }

    int32_t verticalOrigin(uint16_t glyph, bool& found) const
    {
        found = hasVorg;
        if (!hasVorg) return 0;
        auto it = std::lower_bound(vorg.begin(), vorg.end(), glyph,
                                   [](const auto& entry, uint16_t g) { return entry.first < g; });
        return it != vorg.end() && it->first == glyph ? it->second : vorgDefault;
    }
};

FontFace::FontFace(const std::string& file, int32_t faceIndex, uint32_t simulations)
    : impl_(std::make_unique<Impl>()), simulations_(simulations)
{
    Impl& d = *impl_;
    d.face = Internal::openFace(file, faceIndex);
    if (!d.face) throw std::runtime_error("the font file cannot be read: " + file);
    d.blob = hb_blob_create_from_file(file.c_str());
    d.hbFace = hb_face_create(d.blob, static_cast<unsigned>(faceIndex));
    d.hbFont = hb_font_create(d.hbFace);
    FT_Face face = d.face;
    d.scalable = FT_IS_SCALABLE(face);
    hasVertical_ = FT_HAS_VERTICAL(face);
    d.hasLayers = hb_ot_color_has_layers(d.hbFace);

    if (FT_HAS_COLOR(face) && face->num_fixed_sizes > 0) {
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const float ppem = face->available_sizes[i].y_ppem / 64.0f;
            if (ppem > d.strikePpem) {
                d.strikePpem = ppem;
                d.strike = i;
            }
        }
    }

    // Metrics: one fixed rule (see the header).
    FontMetrics& m = metrics_;
    m.designUnitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const int hheaAscent = hhea ? hhea->Ascender : face->ascender;
    const int hheaDescent = hhea ? -hhea->Descender : -face->descender;
    const int hheaGap = hhea ? hhea->Line_Gap : 0;
    if (os2 && os2->version != 0xFFFF && (os2->fsSelection & (1 << 7))) {
        m.ascent = static_cast<uint16_t>(std::max<int>(os2->sTypoAscender, 0));
        m.descent = static_cast<uint16_t>(std::max<int>(-os2->sTypoDescender, 0));
        m.lineGap = os2->sTypoLineGap;
    } else if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        m.ascent = os2->usWinAscent;
        m.descent = os2->usWinDescent;
        const int gap = hheaAscent + hheaDescent + hheaGap - (m.ascent + m.descent);
        m.lineGap = static_cast<int16_t>(std::max(gap, 0));
    } else {
        m.ascent = static_cast<uint16_t>(std::max(hheaAscent, 0));
        m.descent = static_cast<uint16_t>(std::max(hheaDescent, 0));
        m.lineGap = static_cast<int16_t>(std::max(hheaGap, 0));
    }
    if (m.ascent + m.descent == 0) {
        m.ascent = static_cast<uint16_t>(m.designUnitsPerEm * 4 / 5);
        m.descent = static_cast<uint16_t>(m.designUnitsPerEm / 5);
    }
    m.underlinePosition = face->underline_position;
    m.underlineThickness = static_cast<uint16_t>(std::max<int>(face->underline_thickness, 0));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikethroughPosition = os2->yStrikeoutPosition;
        m.strikethroughThickness = static_cast<uint16_t>(os2->yStrikeoutSize);
    } else {
        m.strikethroughPosition = static_cast<int16_t>(m.ascent * 0.3);
        m.strikethroughThickness = std::max<uint16_t>(m.underlineThickness, m.designUnitsPerEm / 20);
    }
    if (os2 && os2->version != 0xFFFF && os2->version >= 2) {
        m.capHeight = static_cast<uint16_t>(std::max<int>(os2->sCapHeight, 0));
        m.xHeight = static_cast<uint16_t>(std::max<int>(os2->sxHeight, 0));
    }

    // Vertical forms.
    const hb_tag_t features[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2'), HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(d.hbFace, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(lookups, &index);) d.verticalLookups.push_back(index);
    hb_set_destroy(lookups);
    if (!d.verticalLookups.empty()) d.gsub = hb_face_reference_table(d.hbFace, HB_OT_TAG_GSUB);

    // Vertical origins.
    hb_blob_t* vorg = hb_face_reference_table(d.hbFace, HB_TAG('V', 'O', 'R', 'G'));
    unsigned length = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(vorg, &length));
    if (data && length >= 8) {
        const unsigned count = readU16(data + 6);
        if (8 + count * 4u <= length) {
            d.hasVorg = true;
            d.vorgDefault = static_cast<int16_t>(readU16(data + 4));
            d.vorg.reserve(count);
            for (unsigned i = 0; i < count; ++i)
                d.vorg.emplace_back(readU16(data + 8 + i * 4), static_cast<int16_t>(readU16(data + 10 + i * 4)));
            std::sort(d.vorg.begin(), d.vorg.end());
        }
    }
    hb_blob_destroy(vorg);
}

FontFace::~FontFace() = default;

uint16_t FontFace::glyphIndex(char32_t codePoint) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(impl_->hbFont, codePoint, &glyph) || glyph > 0xFFFF) return 0;
    return static_cast<uint16_t>(glyph);
}

uint16_t FontFace::verticalVariant(uint16_t glyph) const
{
    Impl& d = *impl_;
    if (d.verticalLookups.empty()) return glyph;
    {
        std::lock_guard lock(d.mutex);
        auto it = d.variants.find(glyph);
        if (it != d.variants.end()) return it->second;
    }
    uint16_t result = glyph;
    unsigned length = 0;
    TableReader gsub{reinterpret_cast<const uint8_t*>(hb_blob_get_data(d.gsub, &length)), 0};
    gsub.size = length;
    for (unsigned lookup : d.verticalLookups)
        if (singleSubstitute(gsub, lookup, glyph, result)) break;
    std::lock_guard lock(d.mutex);
    d.variants.emplace(glyph, result);
    return result;
}

GlyphMetrics FontFace::glyphMetrics(uint16_t glyph) const
{
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    auto it = d.metrics.find(glyph);
    if (it != d.metrics.end()) return it->second;

    FT_Face face = d.face;
    const int bold = (simulations_ & simulationBold) ? metrics_.designUnitsPerEm / boldDivisor : 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, originalTop = 0;
    double advance = 0, vAdvance = 0, vBearing = 0;
    bool loaded = false;
    if (d.scalable &&
        FT_Load_Glyph(face, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) == 0) {
        loaded = true;
        FT_GlyphSlot slot = face->glyph;
        advance = slot->metrics.horiAdvance;
        vAdvance = slot->metrics.vertAdvance;
        vBearing = slot->metrics.vertBearingY;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_BBox(&slot->outline, &box);
            originalTop = box.yMax;
            if (bold) FT_Outline_EmboldenXY(&slot->outline, bold, bold);
            if (simulations_ & simulationOblique) {
                FT_Matrix shear{0x10000, static_cast<FT_Fixed>(obliqueShear * 0x10000), 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
            FT_Outline_Get_BBox(&slot->outline, &box);
            xMin = box.xMin;
            xMax = box.xMax;
            yMin = box.yMin;
            yMax = box.yMax;
        }
    }
    if (!loaded && d.strike >= 0 && FT_Select_Size(face, d.strike) == 0 &&
        FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) == 0) {
        // A bitmap-only face: its pixel metrics back into design units.
        loaded = true;
        FT_GlyphSlot slot = face->glyph;
        const double k = metrics_.designUnitsPerEm / d.strikePpem;
        advance = slot->metrics.horiAdvance / 64.0 * k;
        vAdvance = slot->metrics.vertAdvance / 64.0 * k;
        vBearing = slot->metrics.vertBearingY / 64.0 * k;
        xMin = slot->bitmap_left * k;
        xMax = (slot->bitmap_left + static_cast<double>(slot->bitmap.width)) * k;
        yMax = originalTop = slot->bitmap_top * k;
        yMin = (slot->bitmap_top - static_cast<double>(slot->bitmap.rows)) * k;
    }
    FT_Fixed design = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &design) == 0 && design > 0) advance = design;
    if (hasVertical_ && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_VERTICAL_LAYOUT, &design) == 0 &&
        design > 0)
        vAdvance = design;

    GlyphMetrics g;
    g.advanceWidth = static_cast<uint32_t>(std::max(advance, 0.0)) + bold;
    g.leftSideBearing = static_cast<int32_t>(std::floor(xMin));
    g.rightSideBearing = static_cast<int32_t>(g.advanceWidth - std::ceil(xMax));
    g.advanceHeight =
        hasVertical_ ? static_cast<uint32_t>(std::max(vAdvance, 0.0)) : metrics_.ascent + metrics_.descent;
    bool hasOrigin = false;
    const int32_t vorgY = d.verticalOrigin(glyph, hasOrigin);
    if (hasOrigin)
        g.verticalOriginY = vorgY;
    else if (hasVertical_)
        g.verticalOriginY = static_cast<int32_t>(std::lround(vBearing + originalTop));
    else
        g.verticalOriginY = metrics_.ascent;
    g.topSideBearing = g.verticalOriginY - static_cast<int32_t>(std::ceil(yMax));
    g.bottomSideBearing =
        static_cast<int32_t>(g.advanceHeight) - g.verticalOriginY + static_cast<int32_t>(std::floor(yMin));
    (void)loaded;
    d.metrics.emplace(glyph, g);
    return g;
}

std::shared_ptr<const GlyphPath> FontFace::outline(uint16_t glyph) const
{
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    auto it = d.outlines.find(glyph);
    if (it != d.outlines.end()) return it->second;
    auto path = std::make_shared<GlyphPath>();
    FT_Face face = d.face;
    if (d.scalable &&
        FT_Load_Glyph(face, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline& outline = face->glyph->outline;
        if (simulations_ & simulationBold) {
            const int bold = metrics_.designUnitsPerEm / boldDivisor;
            FT_Outline_EmboldenXY(&outline, bold, bold);
        }
        if (simulations_ & simulationOblique) {
            FT_Matrix shear{0x10000, static_cast<FT_Fixed>(obliqueShear * 0x10000), 0, 0x10000};
            FT_Outline_Transform(&outline, &shear);
        }
        FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        PathCollector collector{path.get()};
        FT_Outline_Decompose(&outline, &funcs, &collector);
        path->endFigure();
    }
    d.outlines.emplace(glyph, path);
    return path;
}

bool FontFace::colorLayers(uint16_t glyph, std::vector<ColorLayer>& layers) const
{
    layers.clear();
    const Impl& d = *impl_;
    if (!d.hasLayers) return false;
    hb_ot_color_layer_t found[64];
    unsigned count = 64;
    const unsigned total = hb_ot_color_glyph_get_layers(d.hbFace, glyph, 0, &count, found);
    if (total == 0 || count == 0) return false;
    unsigned paletteSize = hb_ot_color_palette_get_colors(d.hbFace, 0, 0, nullptr, nullptr);
    std::vector<hb_color_t> palette(paletteSize);
    hb_ot_color_palette_get_colors(d.hbFace, 0, 0, &paletteSize, palette.data());
    for (unsigned i = 0; i < count; ++i) {
        if (found[i].glyph > 0xFFFF) continue;
        ColorLayer layer;
        layer.glyph = static_cast<uint16_t>(found[i].glyph);
        if (found[i].color_index == 0xFFFF || found[i].color_index >= paletteSize) {
            layer.foreground = true;
        } else {
            const hb_color_t c = palette[found[i].color_index];
            layer.r = hb_color_get_red(c) / 255.0f;
            layer.g = hb_color_get_green(c) / 255.0f;
            layer.b = hb_color_get_blue(c) / 255.0f;
            layer.a = hb_color_get_alpha(c) / 255.0f;
        }
        layers.push_back(layer);
    }
    return !layers.empty();
}

std::shared_ptr<const ColorBitmap> FontFace::colorBitmap(uint16_t glyph) const
{
    Impl& d = *impl_;
    if (d.strike < 0) return nullptr;
    std::lock_guard lock(d.mutex);
    auto it = d.bitmaps.find(glyph);
    if (it != d.bitmaps.end()) return it->second;
    std::shared_ptr<ColorBitmap> bitmap;
    FT_Face face = d.face;
    if (FT_Select_Size(face, d.strike) == 0 && FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_BITMAP && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA &&
        face->glyph->bitmap.width > 0 && face->glyph->bitmap.rows > 0) {
        const FT_Bitmap& source = face->glyph->bitmap;
        bitmap = std::make_shared<ColorBitmap>();
        bitmap->width = static_cast<int32_t>(source.width);
        bitmap->height = static_cast<int32_t>(source.rows);
        bitmap->left = static_cast<float>(face->glyph->bitmap_left);
        bitmap->top = static_cast<float>(face->glyph->bitmap_top);
        bitmap->pixelsPerEm = d.strikePpem;
        bitmap->pixels.resize(static_cast<size_t>(source.width) * source.rows * 4);
        for (unsigned row = 0; row < source.rows; ++row)
            std::memcpy(bitmap->pixels.data() + static_cast<size_t>(row) * source.width * 4,
                        source.buffer + static_cast<ptrdiff_t>(row) * source.pitch, source.width * 4);
    }
    d.bitmaps.emplace(glyph, bitmap);
    return bitmap;
}

}  // namespace Platform::Text
