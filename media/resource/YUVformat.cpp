#include "media/resource/YUVformat.h"

#include <algorithm>
#include <string>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"

namespace Media {

YUVformat::ColorTable YUVformat::yuvToRgb_;
YUVformat::ColorTable YUVformat::rgbToYuv_;

namespace {

constexpr int maxSettings = 100;

void setRow(YUVformat::ConvertBlock& block, int row, double c0, double c1, double c2)
{
    block.transform[row * 4 + 0] = static_cast<float>(c0);
    block.transform[row * 4 + 1] = static_cast<float>(c1);
    block.transform[row * 4 + 2] = static_cast<float>(c2);
    block.transform[row * 4 + 3] = 0.0f;
}

void setLastRowAndOffset(YUVformat::ConvertBlock& block, float o0, float o1, float o2)
{
    block.transform[12] = 0.0f;
    block.transform[13] = 0.0f;
    block.transform[14] = 0.0f;
    block.transform[15] = 1.0f;
    block.offset[0] = o0;
    block.offset[1] = o1;
    block.offset[2] = o2;
    block.offset[3] = 0.0f;
}

YUVformat::ColorTable buildTable(const System::IniFile& file, const char* section,
                                 YUVformat::ColorEntry (*make)(const YUVformat::ColorValues&))
{
    YUVformat::ColorTable table;
    const auto keys = file.getSection(section);  // a missing section reads as empty
    for (int i = 0; i < maxSettings; ++i) {
        const auto it = keys.keys().find(std::to_string(i));
        if (it == keys.keys().end()) break;
        YUVformat::ColorEntry entry = make(YUVformat::ColorValues(it->second));
        table.names.emplace(entry.name, i);
        System::Log::infoW("Media::YUVformat::InitializeColorTable", L"[%s] %d: %s",
                           System::String::utf8ToWide(section), i, entry.name);
        table.entries.push_back(std::move(entry));
    }
    return table;
}

}  // namespace

YUVformat::ColorValues::ColorValues(const System::IniFile::VALUE& value)
{
    const auto fields = value.split(",");
    if (fields.size() != 11)
        throw System::makeNoteException("Media::YUVformat::ColorValues::ColorValues", "yuv color setting invalid",
                                        System::String::toAnsi(value.getPlaceText()));
    name = fields[0].toString();
    minHeight = fields[1].toInt();
    for (int i = 0; i < 9; ++i) matrix[i] = fields[2 + i].toDouble();
}

YUVformat::ColorEntry YUVformat::makeYuvToRgbEntry(const ColorValues& values)
{
    // Columns in the order (U, Y, V) for YUY2: the order in which the GPU
    // delivers a YUY2 pixel.
    ColorEntry e;
    e.name = values.name;
    e.minHeight = values.minHeight;
    const double* m = values.matrix;
    const double sixteen = 32767.0 * (1.0 / 4096.0);
    for (int r = 0; r < 3; ++r) {
        const double y = m[r * 3 + 0], u = m[r * 3 + 1], v = m[r * 3 + 2];
        setRow(e.limited, r, u * 255.0 / 224.0, y * 255.0 / 219.0, v * 255.0 / 224.0);
        setRow(e.full, r, u, y, v);
        setRow(e.sixteen, r, y * sixteen, u * sixteen, v * sixteen);
    }
    const float half = static_cast<float>(128.0 / 255.0);
    setLastRowAndOffset(e.limited, -half, static_cast<float>(-16.0 / 255.0), -half);
    setLastRowAndOffset(e.full, -half, 0.0f, -half);
    setLastRowAndOffset(e.sixteen, 0.0f, 0.0f, 0.0f);
    return e;
}

YUVformat::ColorEntry YUVformat::makeRgbToYuvEntry(const ColorValues& values)
{
    ColorEntry e;
    e.name = values.name;
    e.minHeight = values.minHeight;
    const double* m = values.matrix;
    for (int r = 0; r < 3; ++r) {
        const double scale = r == 0 ? 219.0 : 224.0;
        const double c0 = m[r * 3 + 0], c1 = m[r * 3 + 1], c2 = m[r * 3 + 2];
        setRow(e.limited, r, c0 * scale / 255.0, c1 * scale / 255.0, c2 * scale / 255.0);
        setRow(e.full, r, c0, c1, c2);
        setRow(e.sixteen, r, c0 * 4096.0 / 32767.0, c1 * 4096.0 / 32767.0, c2 * 4096.0 / 32767.0);
    }
    const float half = static_cast<float>(128.0 / 255.0);
    setLastRowAndOffset(e.limited, static_cast<float>(16.0 / 255.0), half, half);
    setLastRowAndOffset(e.full, 0.0f, half, half);
    setLastRowAndOffset(e.sixteen, 0.0f, 0.0f, 0.0f);
    return e;
}

void YUVformat::InitializeColorTable(const System::IniFile& systemConfig)
{
    ColorTable input = buildTable(systemConfig, "YUV2RGB", makeYuvToRgbEntry);
    ColorTable output = buildTable(systemConfig, "RGB2YUV", makeRgbToYuvEntry);
    if (input.entries.empty() || output.entries.empty())
        throw System::makeMessageException("Media::YUVformat::InitializeColorTable", "no yuv color setting");
    yuvToRgb_ = std::move(input);
    rgbToYuv_ = std::move(output);
}

int32_t YUVformat::ColorTable::automaticChoice(uint32_t pictureHeight) const
{
    if (entries.size() < 2) return 0;
    const int64_t h = pictureHeight;
    size_t choice = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        if (h >= entries[i].minHeight && entries[i].minHeight >= entries[choice].minHeight) choice = i;
    return static_cast<int32_t>(choice);
}

int32_t YUVformat::ColorTable::inputChoice(int32_t settingNumber, uint32_t pictureHeight, int32_t matrix) const
{
    const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(entries.size()) - 1);
    if (settingNumber >= 1) return std::min(settingNumber - 1, last);
    // The stream's own matrix, when it reports one that a setting names.
    const wchar_t* name = matrix == 601 ? L"BT.601" : matrix == 709 ? L"BT.709" : matrix == 2020 ? L"BT.2020" : nullptr;
    if (name) {
        if (const auto it = names.find(name); it != names.end()) return std::min(it->second, last);
    }
    return std::min(automaticChoice(pictureHeight), last);
}

int32_t YUVformat::ColorTable::outputChoice(const std::wstring& name, uint32_t pictureHeight) const
{
    const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(entries.size()) - 1);
    const auto it = names.find(name);
    return std::min(it != names.end() ? it->second : automaticChoice(pictureHeight), last);
}

}  // namespace Media

namespace System {

int32_t lookupNameIndex(const std::wstring& name)
{
    if (name.empty()) return 0;
    const auto& names = Media::YUVformat::rgbToYuv().names;
    const auto it = names.find(name);
    return it == names.end() ? 0 : it->second + 1;
}

}  // namespace System
