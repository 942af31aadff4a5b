#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/IniFile.h"
#include "media/resource/YUVformat.h"
#include "tests/support/TestSupport.h"

using Media::YUVformat;
using System::IniFile;

namespace {

const char* const identity = "1,0,0,0,1,0,0,0,1";

std::string setting(const std::string& name, int minHeight, const char* matrix = identity)
{
    return name + "," + std::to_string(minHeight) + "," + matrix;
}

void initialize(const std::string& text)
{
    IniFile file;
    file.loadMemory(text.c_str());
    YUVformat::InitializeColorTable(file);
}

std::string failureOf(const std::string& text)
{
    try {
        initialize(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Applies a YUV-to-RGB block as the converter shader does to (r, g, b) of a texel.
void yuvToRgb(const YUVformat::ConvertBlock& b, const float in[3], float out[4])
{
    const float x[4] = {in[0] + b.offset[0], in[1] + b.offset[1], in[2] + b.offset[2], 1.0f + b.offset[3]};
    for (int r = 0; r < 4; ++r) {
        out[r] = 0.0f;
        for (int c = 0; c < 4; ++c) out[r] += b.transform[r * 4 + c] * x[c];
    }
}

}  // namespace

TEST(YUVformat, ReadsKeysInOrderUpToTheFirstGap)
{
    TestSupport::LogCapture log;
    initialize("[YUV2RGB]\n0=" + setting("A", 0) + "\n1=" + setting("B", 720) + "\n3=" + setting("C", 1080) +
               "\n[RGB2YUV]\n0=" + setting("A", 0) + "\n");
    ASSERT_EQ(YUVformat::yuvToRgb().entries.size(), 2u);
    EXPECT_EQ(YUVformat::yuvToRgb().entries[1].name, L"B");
    EXPECT_EQ(YUVformat::yuvToRgb().entries[1].minHeight, 720);
    EXPECT_EQ(YUVformat::rgbToYuv().entries.size(), 1u);
    EXPECT_TRUE(log.contains("INFO", "Media::YUVformat::InitializeColorTable", "[YUV2RGB] 1: B"));
    EXPECT_TRUE(log.contains("INFO", "Media::YUVformat::InitializeColorTable", "[RGB2YUV] 0: A"));
}

TEST(YUVformat, AutomaticChoiceTakesTheLargestHeightNotAbove)
{
    initialize("[YUV2RGB]\n0=" + setting("a", 0) + "\n1=" + setting("b", 720) + "\n2=" + setting("c", 1080) +
               "\n[RGB2YUV]\n0=" + setting("x", 0) + "\n1=" + setting("y", 720) + "\n2=" + setting("z", 720) +
               "\n3=" + setting("x", 2160) + "\n");
    const auto& in = YUVformat::yuvToRgb();
    EXPECT_EQ(in.automaticChoice(1080), 2);
    EXPECT_EQ(in.automaticChoice(1079), 1);
    EXPECT_EQ(in.automaticChoice(480), 0);
    EXPECT_EQ(in.inputChoice(0, 1080), 2);
    EXPECT_EQ(in.inputChoice(1, 1080), 0);
    EXPECT_EQ(in.inputChoice(9, 100), 2);  // clamped to the last setting
    const auto& out = YUVformat::rgbToYuv();
    EXPECT_EQ(out.automaticChoice(720), 2);  // ties go to the later setting
    EXPECT_EQ(out.names.at(L"x"), 0);        // the first setting of a name wins
    EXPECT_EQ(out.outputChoice(L"y", 100), 1);
    EXPECT_EQ(out.outputChoice(L"", 4000), 3);
    EXPECT_EQ(out.outputChoice(L"unknown", 500), 0);
}

TEST(YUVformat, LimitedRangeBlackAndWhiteUnderAUnitYColumn)
{
    initialize("[YUV2RGB]\n0=" + setting("grey", 0, "1,0,0,1,0,0,1,0,0") + "\n[RGB2YUV]\n0=" + setting("id", 0) + "\n");
    const auto& e = YUVformat::yuvToRgb().entries[0];
    // A YUY2 texel arrives as (U, Y, V).
    const float black[3] = {128 / 255.0f, 16 / 255.0f, 128 / 255.0f};
    const float white[3] = {128 / 255.0f, 235 / 255.0f, 128 / 255.0f};
    float out[4];
    yuvToRgb(e.limited, black, out);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    yuvToRgb(e.limited, white, out);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 1.0f, 1e-6f);
    yuvToRgb(e.full, white, out);
    EXPECT_NEAR(out[2], 235 / 255.0f, 1e-6f);
}

TEST(YUVformat, BlocksFollowTheMatrixAndTheScaleOfEachRange)
{
    initialize("[YUV2RGB]\n0=m,0,1,2,3,4,5,6,7,8,9\n[RGB2YUV]\n0=m,0,1,2,3,4,5,6,7,8,9\n");
    const auto& in = YUVformat::yuvToRgb().entries[0];
    // Row 1 of the matrix is (Y 4, U 5, V 6); YUY2 blocks reorder it to (U, Y, V).
    EXPECT_FLOAT_EQ(in.full.transform[4], 5.0f);
    EXPECT_FLOAT_EQ(in.full.transform[5], 4.0f);
    EXPECT_FLOAT_EQ(in.full.transform[6], 6.0f);
    EXPECT_EQ(in.limited.transform[5], static_cast<float>(4.0 * 255.0 / 219.0));
    EXPECT_EQ(in.limited.transform[4], static_cast<float>(5.0 * 255.0 / 224.0));
    EXPECT_EQ(in.sixteen.transform[4], static_cast<float>(4.0 * 32767.0 / 4096.0));
    EXPECT_EQ(in.limited.offset[1], static_cast<float>(-16.0 / 255.0));
    EXPECT_EQ(in.limited.transform[15], 1.0f);
    EXPECT_EQ(in.limited.transform[3], 0.0f);
    const auto& out = YUVformat::rgbToYuv().entries[0];
    EXPECT_EQ(out.limited.transform[0], static_cast<float>(1.0 * 219.0 / 255.0));
    EXPECT_EQ(out.limited.transform[4], static_cast<float>(4.0 * 224.0 / 255.0));
    EXPECT_EQ(out.sixteen.transform[10], static_cast<float>(9.0 * 4096.0 / 32767.0));
    EXPECT_EQ(out.limited.offset[0], static_cast<float>(16.0 / 255.0));
    EXPECT_EQ(out.full.offset[1], static_cast<float>(128.0 / 255.0));
    EXPECT_EQ(out.full.offset[0], 0.0f);
}

TEST(YUVformat, MalformedSettingsStopWithTheirTexts)
{
    const std::string ten = "[YUV2RGB]\n0=a,0,1,0,0,0,1,0,0,0\n[RGB2YUV]\n0=" + setting("a", 0) + "\n";
    const std::string e1 = failureOf(ten);
    EXPECT_NE(e1.find("yuv color setting invalid"), std::string::npos) << e1;
    EXPECT_NE(e1.find("section=YUV2RGB key=0"), std::string::npos) << e1;
    EXPECT_NE(e1.find("Media::YUVformat::ColorValues::ColorValues"), std::string::npos) << e1;

    const std::string e2 = failureOf("[YUV2RGB]\n0=a,x,1,0,0,0,1,0,0,0,1\n[RGB2YUV]\n0=" + setting("a", 0) + "\n");
    EXPECT_NE(e2.find("ini file parameter invalid format(int)"), std::string::npos) << e2;

    const std::string e3 = failureOf("[YUV2RGB]\n0=" + setting("a", 0) + "\n");
    EXPECT_NE(e3.find("no yuv color setting"), std::string::npos) << e3;
    EXPECT_NE(e3.find("Media::YUVformat::InitializeColorTable"), std::string::npos) << e3;
}

TEST(YUVformat, ShippedDefaultsHoldBt601AndBt709)
{
    const char* source = std::getenv("TORIVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    IniFile file;
    file.loadFile(System::String::utf8ToWide(std::string(source) + "/defaults/system.conf"));
    YUVformat::InitializeColorTable(file);
    for (const auto* table : {&YUVformat::yuvToRgb(), &YUVformat::rgbToYuv()}) {
        ASSERT_EQ(table->entries.size(), 2u);
        EXPECT_EQ(table->entries[0].name, L"BT.601");
        EXPECT_EQ(table->entries[1].name, L"BT.709");
        EXPECT_EQ(table->automaticChoice(1080), 1);
        EXPECT_EQ(table->automaticChoice(480), 0);
    }
    // A matrix the decoder reports (a JPEG's BT.601 at 1080 lines) wins over
    // the height; an unnamed one, or none, leaves the height's choice; the
    // user's explicit setting wins over both.
    const auto& in = YUVformat::yuvToRgb();
    EXPECT_EQ(in.inputChoice(0, 1080, 601), 0);
    EXPECT_EQ(in.inputChoice(0, 480, 709), 1);
    EXPECT_EQ(in.inputChoice(0, 1080, 2020), 1);
    EXPECT_EQ(in.inputChoice(0, 1080, 0), 1);
    EXPECT_EQ(in.inputChoice(2, 480, 601), 1);
}
