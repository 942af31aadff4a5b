#pragma once
// Text formats and laid-out text of the interface, on Pango: DirectWrite's
// text format (family, size, weight, style, stretch, locale, wrapping), its
// text layout (measured, then painted into a 2D drawing target) and the
// ellipsis trimming sign. Texts and family names are UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/Types.h"
#include "platform/text/FontStyle.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace Platform::Text {

using Gpu::HRESULT;

// 1 ultra-condensed to 9 ultra-expanded, 5 normal.
using FontStretch = uint32_t;
enum class WordWrapping : uint32_t { wrap = 0, noWrap = 1 };
enum class TrimmingGranularity : uint32_t { none = 0, character = 1, word = 2 };

class TrimmingSign;

// The box of one character (or cluster) a hit test found, relative to the
// layout's top-left corner; positions count characters (wchar_t units).
struct HitTestMetrics {
    uint32_t textPosition = 0, length = 0;
    float left = 0, top = 0, width = 0, height = 0;
    uint32_t bidiLevel = 0;
    bool isText = false, isTrimmed = false;
};

// Given when a range has more boxes than the buffer holds.
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007A);

struct TextMetrics {
    float left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
    float layoutWidth = 0, layoutHeight = 0;
    uint32_t maxBidiReorderingDepth = 1;
    uint32_t lineCount = 0;
};

class TextFormat {
public:
    const std::string& fontFamilyName() const { return family_; }
    float fontSize() const { return size_; }
    int32_t fontWeight() const { return weight_; }
    FontStyle fontStyle() const { return style_; }
    FontStretch fontStretch() const { return stretch_; }
    const std::string& locale() const { return locale_; }
    WordWrapping wordWrapping() const { return wrapping_; }
    HRESULT setWordWrapping(WordWrapping wrapping);

private:
    friend class TextFactory;
    std::string family_;
    float size_ = 0;
    int32_t weight_ = 400;
    FontStyle style_ = FontStyle::normal;
    FontStretch stretch_ = 5;
    std::string locale_;
    WordWrapping wrapping_ = WordWrapping::wrap;
};

class TextLayout {
public:
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    HRESULT getMetrics(TextMetrics& metrics) const;
    const std::string& text() const { return text_; }
    // Another text in the same format and box; no allocation while the text
    // fits the storage of the earlier ones (a counter that changes per frame).
    HRESULT setText(std::string_view utf8);
    // The layout box's width; a trimmed line is cut to it.
    HRESULT setMaxWidth(float maxWidth);
    float maxWidth() const { return maxWidth_; }
    // Lines wider than the box end in the sign, cut between characters; a
    // null sign turns trimming off.
    HRESULT setTrimming(TrimmingGranularity granularity, const TrimmingSign* sign);
    // Paints the text with its top-left corner at (x, y) in the context's
    // current source.
    void paint(cairo_t* cr, double x, double y) const;
    // The box the glyphs ink, relative to the layout's top-left corner.
    void inkBox(double& left, double& top, double& right, double& bottom) const;

    // Hit tests. Positions count characters of the text: with wchar_t of 32
    // bits one per code point, so no position falls inside a surrogate pair.
    // The caret at a position: x is its leading edge (the trailing one when
    // asked), the metrics the character's box; at the end a box of width 0.
    HRESULT hitTestTextPosition(uint32_t position, bool trailing, float& x, float& y, HitTestMetrics& metrics) const;
    // The character under a point (snapped to the nearest line and end).
    HRESULT hitTestPoint(float x, float y, bool& trailing, bool& inside, HitTestMetrics& metrics) const;
    // One box per line part of the range, moved by the origin;
    // E_NOT_SUFFICIENT_BUFFER with the count needed when maxCount is short.
    HRESULT hitTestTextRange(uint32_t position, uint32_t length, float originX, float originY, HitTestMetrics* metrics,
                             uint32_t maxCount, uint32_t& actualCount) const;
    uint32_t characterCount() const;

private:
    friend class TextFactory;
    TextLayout() = default;
    PangoLayout* layout_ = nullptr;
    void applyWidth();
    // Byte offset of every character position (and of the end), made on the
    // first hit test: one pass, so a long text costs no more per test.
    const std::vector<int>& offsets() const;
    uint32_t positionOf(int byte) const;
    void boxOf(uint32_t position, HitTestMetrics& metrics) const;
    mutable std::vector<int> offsets_;
    mutable bool offsetsMade_ = false;
    std::string text_;
    float maxWidth_ = 0, maxHeight_ = 0;
    bool wraps_ = false;
    bool trimmed_ = false;
};

// The "…" sign a trimmed line ends with, in the format's font.
class TrimmingSign {
public:
    explicit TrimmingSign(std::shared_ptr<const TextFormat> format) : format_(std::move(format)) {}
    const TextFormat& format() const { return *format_; }
    const char* text() const { return "\u2026"; }

private:
    std::shared_ptr<const TextFormat> format_;
};

// DirectWrite's factory.
class TextFactory {
public:
    static HRESULT create(std::shared_ptr<TextFactory>& factory);

    // size: the em size in pixels; locale: empty for the user's.
    HRESULT createTextFormat(const std::string& family, int32_t weight, FontStyle style, FontStretch stretch,
                             float size, const std::string& locale, std::shared_ptr<TextFormat>& format);
    HRESULT createTextLayout(const std::string& text, const std::shared_ptr<const TextFormat>& format, float maxWidth,
                             float maxHeight, std::shared_ptr<TextLayout>& layout);
    HRESULT createEllipsisTrimmingSign(const std::shared_ptr<const TextFormat>& format,
                                       std::shared_ptr<TrimmingSign>& sign);
};

}  // namespace Platform::Text
