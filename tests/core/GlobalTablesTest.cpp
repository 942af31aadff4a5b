#include <gtest/gtest.h>

#include <type_traits>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/SettingService.h"

// The settings service is built on its system part.
static_assert(std::is_base_of_v<Setting::SettingService::System, Setting::SettingService>);

TEST(GlobalTables, ChoiceListsAreOrderedByValue)
{
    for (const Global::ChoiceList* list :
         {&Global::textDecorationList, &Global::textAlignmentList, &Global::blendModeList, &Global::glowShapeList,
          &Global::luminanceKeyModeList, &Global::noiseTypeList, &Global::cameraFacingList})
        for (size_t i = 1; i < list->size(); ++i) EXPECT_LT((*list)[i - 1].value, (*list)[i].value);
    EXPECT_EQ(Global::textAlignmentList.size(), 18u);
    EXPECT_EQ(Global::blendModeList.back().value, 12);
    EXPECT_STREQ(Global::blendModeList[12].text, L"差分");
    EXPECT_EQ(Global::cameraFacingList[1].value, 3);
    EXPECT_TRUE(Global::emptyChoiceList.empty());
}

TEST(GlobalTables, NamesOfKeysTransitionsAndScripts)
{
    const auto& keys = Global::keyNames();
    const std::pair<int, const wchar_t*> cases[] = {
        {65, L"A"}, {90, L"Z"}, {48, L"0"},          {112, L"F1"},         {123, L"F12"},        {8, L"BackSpace"},
        {38, L"↑"}, {39, L"→"}, {96, L"0 (NumPad)"}, {105, L"9 (NumPad)"}, {111, L"/ (NumPad)"}, {110, L". (NumPad)"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(keys.at(code), name) << code;
    EXPECT_FALSE(keys.count(0));
    ASSERT_EQ(Global::transitions.size(), 13u);
    EXPECT_STREQ(Global::transitions[3].name, L"スライス");
    EXPECT_EQ(Global::transitions[3].flags, 37u);
    EXPECT_EQ(Global::scriptBlendModes.back().mode, 23);
    EXPECT_STREQ(Global::presetColors[4].name, L"aqua");
}

TEST(GlobalTables, FiltersAndPatterns)
{
    EXPECT_EQ(System::FileName::getFilterExtensions(Global::projectFileFilter), (std::vector<std::wstring>{L"tvp2"}));
    EXPECT_EQ(System::FileName::findFilterIndex(Global::svgFileFilter, L"a.SVG"), 1);
    std::wsmatch m;
    const std::wstring numbered = L"frame_0012.png";
    ASSERT_TRUE(std::regex_match(numbered, m, Global::numberedFilePattern()));
    EXPECT_EQ(m[1].str(), L"frame_");
    EXPECT_EQ(m[2].str(), L"0012");
    EXPECT_EQ(m[3].str(), L".png");
    const std::wstring text = L"a<?obj.x=1\n?>b";
    ASSERT_TRUE(std::regex_search(text, m, Global::embeddedScriptPattern()));
    EXPECT_EQ(m[1].str(), L"obj.x=1\n");
    const std::wstring footer = L"{SceneName} {Resolution}";
    ASSERT_TRUE(std::regex_search(footer, m, Global::placeholderPattern()));
    EXPECT_EQ(m[1].str(), L"SceneName");
    EXPECT_TRUE(std::regex_match(std::wstring(L"_"), Global::dialogFieldCharPattern()));
    EXPECT_FALSE(std::regex_match(std::wstring(L"."), Global::dialogFieldCharPattern()));
}

TEST(GlobalTables, PlacementAndSteps)
{
    EXPECT_EQ(Global::frameZoomSteps.size(), 27u);
    EXPECT_EQ(Global::frameZoomSteps.front(), 20);
    EXPECT_EQ(Global::frameZoomSteps.back(), 100000);
    const auto& preview = Global::defaultLayout(Global::Panel::Preview);
    EXPECT_FLOAT_EQ(preview.left, 0.2f);
    EXPECT_EQ(preview.area, 2);
    EXPECT_TRUE(preview.shown);
    EXPECT_FALSE(Global::defaultLayout(Global::Panel::PluginWindow).shown);
    EXPECT_EQ(Global::defaultLayout(Global::Panel::TextSetting).area, 3);
    EXPECT_TRUE(Global::waveformPresets[4].switches[1]);
}
