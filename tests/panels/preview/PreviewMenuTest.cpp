// The preview's context menu through right clicks in the headless window:
// the selection it makes first, its items and their greying, the zoom list,
// the level meter switches and dialog, and the display switches.
#include <gtest/gtest.h>

#include "edit/EditSettings.h"
#include "edit/Object.h"
#include "platform/ui/DialogHost.h"
#include "tests/panels/preview/PlayerFixture.h"
#include "tests/panels/preview/RecordingEffect.h"

namespace PreviewTest {
namespace {

using Anchor::AnchorItem;
using namespace Platform::Ui;

class PreviewMenuTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        effect = std::make_shared<RecordingEffect>(Effect::EffectBase::kindOutput);
        object = scene().createObject(0, 0, 100);
        object->effects.push_back(effect);
        scene().updateLayers();
        renderer->width = 320;
        renderer->height = 180;
        // The object's position handle at a quarter right of the centre, and
        // a key point of the same effect a quarter left of it.
        renderer->anchors = [e = effect, o = object](int32_t, Anchor::AnchorList& list) {
            const Anchor::Point p{0.5f, 0}, q{-0.5f, 0};
            auto& item = list.addItem(AnchorItem::typeLargePoint, {&p, 1});
            item.effect = e;
            item.effectKey = e.get();
            item.object = o;
            item.index = AnchorItem::indexWholeObject;
            item.flags |= AnchorItem::flagSelectable;
            auto& key = list.addItem(AnchorItem::typeLargePoint, {&q, 1});
            key.effect = e;
            key.effectKey = e.get();
            key.object = o;
            key.index = 3;
        };
        make().setVisible(true);
        layout();
        settle();
    }
    void TearDown() override
    {
        setHeadlessKeyState(0);
        Headless::setDialogScript({});
        effect.reset();
        object.reset();
        PlayerFixture::TearDown();
    }
    Component::PreviewVideoControl& video() { return preview->preview.video; }
    // The point of a frame position (normalised, x right) in the panel.
    std::pair<int, int> at(float nx)
    {
        const Anchor::VideoRect r = video().videoRect;
        return {
            video().controlRect.x - preview->clientRect.x +
                static_cast<int>(std::lround(r.left + (r.right - r.left) * (nx + 1) * 0.5f)),
            video().controlRect.y - preview->clientRect.y + static_cast<int>(std::lround((r.top + r.bottom) * 0.5f))};
    }
    auto menuAt(float nx, const std::wstring& choose = L"", const std::wstring& open = L"")
    {
        const auto [x, y] = at(nx);
        return rightClick(preview->clientRect, choose, open, x, y);
    }
    void setZoomList(const char* text)
    {
        System::getInstance<Setting::SettingService>()->systemConfig.getValue("Config", "PreviewZoom").text = text;
    }

    std::shared_ptr<RecordingEffect> effect;
    std::shared_ptr<Edit::Object> object;
};

TEST_F(PreviewMenuTest, EmptyPictureWithNothingSelectedOffersPasteFirstGreyedWithoutACopy)
{
    const auto items = menuAt(-0.9f);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].first, L"貼り付け");
    EXPECT_FALSE(items[0].second.enabled);
    EXPECT_EQ(items[1].first, L"-");
    EXPECT_EQ(items[2].first, L"クリップボードにイメージをコピー");
    EXPECT_EQ(items[3].first, L"クリップボードにイメージをコピー(背景透過)");
    EXPECT_TRUE(scene().selection.objects.empty());
    // The order of the rest, the window items last.
    std::vector<std::wstring> rest;
    for (size_t i = 4; i < items.size(); ++i) rest.push_back(items[i].first);
    const std::vector<std::wstring> expected = {L"-",
                                                L"グリッド(XY軸)の表示",
                                                L"グリッド(カメラ制御)の表示",
                                                L"編集視点(カメラ制御)表示",
                                                L"クリッピングオブジェクトの視覚化",
                                                L"音量レベルメーターの表示",
                                                L"-",
                                                L"拡大表示",
                                                L"-",
                                                L"オプション",
                                                L"ウィンドウ配置"};
    EXPECT_EQ(rest, expected);
    EXPECT_TRUE(find(items, L"音量レベルメーターの表示").checked);
    EXPECT_TRUE(find(items, L"グリッド(カメラ制御)の表示").checked);
    EXPECT_FALSE(find(items, L"グリッド(XY軸)の表示").checked);
}

TEST_F(PreviewMenuTest, AHandleSelectsItsObjectFirstButNotUnderCtrl)
{
    ASSERT_EQ(video().items.size(), 2u);
    setHeadlessKeyState(KeyControl);
    auto items = menuAt(0.5f);
    setHeadlessKeyState(0);
    EXPECT_TRUE(scene().selection.objects.empty()) << "Ctrl keeps the selection";
    EXPECT_EQ(items[0].first, L"貼り付け");

    // The key point stands for its object's position handle: the menu is
    // the object's (the click's selection lasts until the menu has run).
    scene().cursorFrame = 40;
    items = menuAt(-0.5f);
    EXPECT_NE(items[0].first, L"貼り付け");
    EXPECT_TRUE(find(items, L"中間点を追加").enabled);
    items = menuAt(0.5f, L"中間点を追加");
    EXPECT_TRUE(find(items, L"中間点を追加").enabled);
    EXPECT_FALSE(find(items, L"中間点を削除").enabled);
    EXPECT_EQ(object->midPointCount(), 1);
}

TEST_F(PreviewMenuTest, TheZoomListSkipsNegativeAndMalformedEntriesAndChecksTheCurrentZoom)
{
    setZoomList("0,25,50,100,200,-1");
    auto items = menuAt(-0.9f, L"50%", L"拡大表示");
    std::vector<std::wstring> texts;
    for (const auto& [t, s] : items) texts.push_back(t);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"WindowSize", L"25%", L"50%", L"100%", L"200%"}));
    EXPECT_TRUE(items[0].second.checked);
    EXPECT_FALSE(items[2].second.checked);
    EXPECT_EQ(preview->displayZoom, 50);

    // A word in the user's list is skipped, not fatal; the zoom button shows the same list.
    setZoomList("0,abc,50");
    items = rightClick(preview->playerBar.zoom, L"WindowSize");
    texts.clear();
    for (const auto& [t, s] : items) texts.push_back(t);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"WindowSize", L"50%"}));
    EXPECT_TRUE(items[1].second.checked);
    EXPECT_EQ(preview->displayZoom, 0);
}

TEST_F(PreviewMenuTest, TheLevelMeterSwitchGivesItsWidthToThePictureAtOnce)
{
    const int32_t shown = preview->preview.controlRect.width;
    TestSupport::LogCapture log;
    menuAt(-0.9f, L"音量レベルメーターの表示");
    EXPECT_EQ(player().visibleLevelMeter, 0);
    EXPECT_FALSE(preview->levelMeter.visible);
    EXPECT_EQ(preview->preview.controlRect.width, shown + preview->levelMeterWidth);
    EXPECT_TRUE(log.contains("INFO", "Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=0"));
    menuAt(-0.9f, L"音量レベルメーターの表示");
    EXPECT_TRUE(preview->levelMeter.visible);
    EXPECT_EQ(preview->preview.controlRect.width, shown);
}

TEST_F(PreviewMenuTest, LevelsOnlyDuringPlaybackDropsAStillFramesLevelAndOffMeasuresAgain)
{
    {
        std::lock_guard lock(renderer->mutex);
        renderer->audio = [](int32_t, Media::AudioBuffer& block) {
            block.allocate(160, 2);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 160; ++i) block.getChannel(c)[i] = 0.5f;
        };
    }
    edit->setCursorFrame(5);
    settle();
    ASSERT_NEAR(preview->levelMeter.values.levels[0], -6.02f, 0.01f);
    menuAt(-0.9f, L"再生中のみ音量レベルメーターを反映", L"オプション");
    EXPECT_EQ(player().levelMeterOnlyPlayback, 1);
    for (float v : preview->levelMeter.values.levels) EXPECT_EQ(v, -60);
    const int audio = renderer->audioRequests;
    edit->setCursorFrame(6);
    settle();
    EXPECT_EQ(renderer->audioRequests, audio) << "no audio for a still frame";
    EXPECT_EQ(preview->levelMeter.values.levels[0], -60);

    const auto items = menuAt(-0.9f, L"再生中のみ音量レベルメーターを反映", L"オプション");
    EXPECT_TRUE(find(items, L"再生中のみ音量レベルメーターを反映").checked) << "as it was when opened";
    settle();
    EXPECT_EQ(player().levelMeterOnlyPlayback, 0);
    EXPECT_NEAR(preview->levelMeter.values.levels[0], -6.02f, 0.01f) << "measured again";
    std::lock_guard lock(renderer->mutex);
    renderer->audio = {};
}

TEST_F(PreviewMenuTest, TheDialogsAndSwitchesOfTheMenuReachTheirSettings)
{
    // The level meter dialog moves the zones.
    const int32_t red = preview->levelMeter.geometry.red;
    Headless::setDialogScript([](Hwnd d) {
        std::vector<Hwnd> edits;
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"Edit") edits.push_back(h);
        Headless::typeText(edits[0], L"-12");
        Headless::typeText(edits[1], L"-40");
        Headless::clickButton(getDlgItem(d, 6));
    });
    menuAt(-0.9f, L"音量レベルメーターの設定", L"オプション");
    EXPECT_EQ(player().levelMeterThresholdRed, -12);
    EXPECT_EQ(player().levelMeterThresholdYellow, -40);
    EXPECT_LT(preview->levelMeter.geometry.red, red);
    EXPECT_EQ(preview->levelMeter.geometry.yellow,
              Component::LevelMeterControl::layout(24, preview->levelMeter.controlRect.height, -12, -40).yellow);

    // The camera grid dialog sets the scene's grid and renders again.
    const int requests = this->requests();
    Headless::setDialogScript([](Hwnd d) {
        std::vector<Hwnd> edits;
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"Edit") edits.push_back(h);
        Headless::typeText(edits[0], L"25");
        Headless::clickButton(getDlgItem(d, 6));
    });
    menuAt(-0.9f, L"グリッド(カメラ制御)の設定", L"オプション");
    EXPECT_EQ(scene().gridStep, 25.0f);
    EXPECT_GT(this->requests(), requests);
    // The XY grid dialog: its width the first field.
    menuAt(-0.9f, L"グリッド(XY軸)の設定", L"オプション");
    EXPECT_EQ(scene().gridWidth, 25);
    Headless::setDialogScript({});

    menuAt(-0.9f, L"グリッド(XY軸)の表示");
    EXPECT_EQ(render->video.gridXY, 1);
    auto& settings = edit->getSettings();
    const int32_t movePoint = settings.displayObjectMovePoint;
    const int before = this->requests();
    menuAt(-0.9f, L"オブジェクトの移動軌跡に点を表示", L"オプション");
    EXPECT_EQ(settings.displayObjectMovePoint, movePoint ? 0 : 1);
    EXPECT_EQ(this->requests(), before + 1) << "rendered again for the handles";
    menuAt(-0.9f, L"オブジェクトのスナップ(プレビュー)", L"オプション");
    EXPECT_EQ(settings.anchorObjectMoveSnap, 0);
    EXPECT_EQ(this->requests(), before + 1);
}

}  // namespace
}  // namespace PreviewTest
