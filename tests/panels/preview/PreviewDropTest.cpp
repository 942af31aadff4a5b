// The preview panel's wheel and the files dropped on it.
#include <gtest/gtest.h>

#include "core/FileName.h"
#include "core/TranslateService.h"
#include "edit/EditBox.h"
#include "edit/Object.h"
#include "effect/RegistryHooks.h"
#include "tests/panels/preview/PreviewFixture.h"
#include "window/ToolTips.h"

namespace PreviewTest {
namespace {

class PreviewDropTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // Movies as the input service would report them: 100 frames of 640 x 360 at 25.
        Effect::InputProbes probes;
        probes.videoExtensions = [] { return std::vector<std::wstring>{L"avi"}; };
        probes.openInput = [](const std::wstring& path, Effect::InputFileInfo& info) {
            if (System::FileName::getExtension(path) != L"avi") return false;
            info.hasVideo = true;
            info.frameCount = 100;
            info.width = 640;
            info.height = 360;
            info.rate = 25;
            info.scale = 1;
            return true;
        };
        Effect::RegistryHooks::setInputProbes(probes);
        Component::PreviewEditComponent::hooks().postError = [this](const std::wstring& text) {
            errors.push_back(text);
        };
        Edit::setBoxHook([](const std::wstring&, unsigned) { return 1; });
        make();
    }
    void TearDown() override
    {
        Edit::setBoxHook({});
        Effect::RegistryHooks::setInputProbes({});
        PreviewFixture::TearDown();
    }
    bool dragOver(std::vector<std::wstring> files)
    {
        Window::DropData data{std::move(files)};
        return preview->dragOver(0, 0, data);
    }
    bool drop(std::vector<std::wstring> files)
    {
        Window::DropData data{std::move(files)};
        return preview->drop(0, 0, data);
    }
    std::vector<int32_t> layersAt(int32_t frame)
    {
        std::vector<int32_t> layers;
        for (int32_t l = 0; l < scene().layerCount(); ++l)
            if (scene().getLayer(l).getObjectAt(frame)) layers.push_back(l);
        return layers;
    }

    std::vector<std::wstring> errors;
};

TEST_F(PreviewDropTest, TheWheelStepsTheCursorAndStopsAtTheFirstFrame)
{
    scene().createObject(0, 0, 50);
    scene().updateLayers();
    preview->wheel(0, 0, 120);
    EXPECT_EQ(scene().cursorFrame, 0);
    preview->wheel(0, 0, -120);
    preview->wheel(0, 0, -120);
    EXPECT_EQ(scene().cursorFrame, 2);
    preview->wheel(0, 0, 120);
    EXPECT_EQ(scene().cursorFrame, 1);
}

TEST_F(PreviewDropTest, EachRuleShowsItsTipAndNothingElseIsAccepted)
{
    struct Case {
        std::vector<std::wstring> files;
        const wchar_t* tip;
    } cases[] = {
        {{L"/x/English.tvl2"}, L"言語ファイルを設定"},
        {{L"/x/a.tvp2", L"/x/b.png"}, L"プロジェクトを開く"},
        {{L"/x/a.object"}, L"レイヤーに追加"},
        {{L"/x/a.avi", L"/x/b.avi"}, L"レイヤーに追加"},
        // A language file with another is no language file; a URI drag brings no paths.
        {{L"/x/English.tvl2", L"/x/a.avi"}, nullptr},
        {{}, nullptr},
        {{L"/x/notes.xyz"}, nullptr},
    };
    for (const Case& c : cases) {
        Window::ToolTips::dismiss();
        EXPECT_EQ(dragOver(c.files), c.tip != nullptr) << (c.files.empty() ? L"" : c.files[0]).size();
        if (c.tip) {
            EXPECT_EQ(Window::ToolTips::text(), c.tip);
        }
    }
    // Dropped, the pair falls through to the timeline and stops at the language file.
    EXPECT_FALSE(drop({L"/x/English.tvl2", L"/x/a.avi"}));
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_TRUE(layersAt(0).empty());
    EXPECT_FALSE(drop({}));
}

TEST_F(PreviewDropTest, AProjectWithImagesOpensTheProjectAndAddsNothing)
{
    scene().createObjectWithEffect(L"図形", 3, 0, 10);
    scene().updateLayers();
    const std::wstring path = dir.wfile(L"saved.tvp2");
    ASSERT_TRUE(edit->saveProject(path, true));
    scene().createObject(5, 0, 10);
    scene().updateLayers();
    EXPECT_TRUE(drop({path, L"/x/a.avi"}));
    EXPECT_EQ(layersAt(0), std::vector<int32_t>{3});
}

TEST_F(PreviewDropTest, MediaGoToTheFirstFreeLayersAtTheCursor)
{
    scene().createObject(0, 90, 110);
    scene().createObject(1, 100, 120);
    scene().createObject(2, 0, 50);
    scene().lastFrame = 200;
    scene().updateLayers();
    scene().cursorFrame = 100;
    EXPECT_TRUE(drop({dir.wfile(L"a.avi"), dir.wfile(L"b.avi")}));
    EXPECT_EQ(layersAt(100), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewDropTest, AnEmptySceneTakesTheFormatOfOneDroppedMovieOnly)
{
    edit->getSettings().adjustSceneByDropFile = 1;
    EXPECT_TRUE(drop({dir.wfile(L"a.avi"), dir.wfile(L"b.avi")}));
    EXPECT_EQ(scene().width, 1920);
    scene().clear();
    scene().updateLayers();
    EXPECT_TRUE(drop({dir.wfile(L"a.avi")}));
    EXPECT_EQ(scene().width, 640);
    EXPECT_EQ(scene().height, 360);
    EXPECT_EQ(scene().videoRate, 25);
}

TEST_F(PreviewDropTest, ALanguageFileThatCannotBeCopiedIsReportedNotFatal)
{
    auto& translate = System::acquireInstance<Translate::TranslateService>(Setting::SettingService::mainSettingsFile());
    EXPECT_TRUE(drop({dir.wfile(L"missing.tvl2")}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"CopyFile"), std::wstring::npos);
    EXPECT_NE(translate.language, L"missing");
    System::releaseInstance<Translate::TranslateService>();
}

}  // namespace
}  // namespace PreviewTest
