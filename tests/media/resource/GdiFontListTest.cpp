#include <gtest/gtest.h>

#include <string>

#include "core/IniFile.h"
#include "media/resource/GdiFontList.h"

using System::IniFile;

namespace {

std::string failureOf(const char* text)
{
    IniFile style;
    style.loadMemory(text);
    try {
        Resource::GdiFontList fonts(style);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(GdiFontList, NormalAndBoldFromTheControlValue)
{
    IniFile style;
    style.loadMemory("[Font]\nControl=13.7,Noto Sans CJK JP\n");
    Resource::GdiFontList fonts(style);
    EXPECT_EQ(fonts.normal->request().face, "Noto Sans CJK JP");
    EXPECT_EQ(fonts.normal->request().height, -13);
    EXPECT_EQ(fonts.normal->request().weight, 400);
    EXPECT_EQ(fonts.bold->request().weight, 700);
    EXPECT_EQ(fonts.normal->family(), "Noto Sans CJK JP");
    EXPECT_FALSE(fonts.bold->file().empty());
}

TEST(GdiFontList, WithoutAFaceBothFontsTakeTheDefaultFamily)
{
    IniFile style;
    style.loadMemory("[Font]\nDefaultFamily=Noto Sans Mono CJK JP\nControl=12\n");
    Resource::GdiFontList fonts(style);
    EXPECT_EQ(fonts.normal->request().face, "Noto Sans Mono CJK JP");
    EXPECT_EQ(fonts.bold->request().face, "Noto Sans Mono CJK JP");

    IniFile bare;
    bare.loadMemory("[Font]\nControl=12\n");
    EXPECT_EQ(Resource::GdiFontList(bare).normal->request().face, "Yu Gothic UI");
}

TEST(GdiFontList, MissingOrMalformedControlRaisesTheStyleError)
{
    EXPECT_NE(failureOf("[Font]\nDefaultFamily=x\n").find("ini file parameter undefined."), std::string::npos);
    EXPECT_NE(failureOf("[Font]\nControl=big,x\n").find("invalid format(float)"), std::string::npos);
}
