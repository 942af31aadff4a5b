#pragma once
// The YUV colour settings of the system configuration: one table for input
// (YUV to RGB, section "YUV2RGB") and one for output (RGB to YUV, section
// "RGB2YUV"). Each setting is turned once into the constant blocks of the
// converter shaders, so a conversion only picks a block and uploads it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/IniFile.h"

namespace Media {

class YUVformat {
public:
    // One parsed setting: name, least picture height for the automatic choice
    // and a 3 x 3 matrix, row by row.
    struct ColorValues {
        explicit ColorValues(const System::IniFile::VALUE& value);
        std::wstring name;
        double matrix[9] = {};
        int32_t minHeight = 0;
    };

    // The constant buffer "Constant" of the converter shaders (80 bytes).
    struct ConvertBlock {
        float transform[16];  // row-major, row r at float 4r
        float offset[4];
    };
    static_assert(sizeof(ConvertBlock) == 80);

    struct ColorEntry {
        std::wstring name;
        ConvertBlock limited;  // YUY2, limited range
        ConvertBlock full;     // YUY2, full range
        ConvertBlock sixteen;  // 16-bit YUV
        int32_t minHeight = 0;
    };

    struct ColorTable {
        std::vector<ColorEntry> entries;
        // The first setting of a name wins; found by a name's characters without a copy.
        std::map<std::wstring, int32_t, std::less<>> names;

        // The entry with the largest least height not above the picture's,
        // the later one on ties; entry 0 when none qualifies.
        int32_t automaticChoice(uint32_t pictureHeight) const;
        // Setting number 0 is automatic: the setting named after the matrix
        // the decoder reported (601, 709, 2020; 0 for none), else the choice
        // by height. k >= 1 is entry k - 1, clamped to the last.
        int32_t inputChoice(int32_t settingNumber, uint32_t pictureHeight, int32_t matrix = 0) const;
        // The named entry, or the automatic choice when the name is not known.
        int32_t outputChoice(const std::wstring& name, uint32_t pictureHeight) const;
    };

    // Builds both tables from the system configuration; throws
    // "no yuv color setting" when either ends up empty.
    static void InitializeColorTable(const System::IniFile& systemConfig);

    static const ColorTable& yuvToRgb() { return yuvToRgb_; }
    static const ColorTable& rgbToYuv() { return rgbToYuv_; }

    static ColorEntry makeYuvToRgbEntry(const ColorValues& values);
    static ColorEntry makeRgbToYuvEntry(const ColorValues& values);

private:
    static ColorTable yuvToRgb_;
    static ColorTable rgbToYuv_;
};

}  // namespace Media

namespace System {

// The output setting's index + 1 of the name ("RGB2YUV"); 0 for an empty or
// unknown name.
int32_t lookupNameIndex(const std::wstring& name);

}  // namespace System
