// The effect blocks headless: header buttons and their commands, collapse,
// drag reordering and dropped files.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "effect/EffectItemFile.h"
#include "effect/ItemControlTable.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;

namespace {

class Blocks : public PanelFixture {
protected:
    void SetUp() override { openPanel(); }
    size_t undoSteps() { return scene().undoHistory.steps.size(); }
};

TEST_F(Blocks, HeaderButtonsFollowTheEffectKinds)
{
    auto audio = std::make_shared<TestEffect>(L"音量", Effect::EffectBase::kindFilter, Effect::EffectBase::mediaAudio);
    auto o = mediaObject(0, std::make_shared<CheckFilter>(), audio);
    focus(o);
    const auto& source = *panel->blocks[0]->header;
    EXPECT_EQ(source.enableCheck.toolTip, L"オブジェクトの表示・非表示");
    EXPECT_TRUE(source.lockToggle.visible);
    EXPECT_TRUE(source.clippingToggle.visible);
    EXPECT_TRUE(source.cameraToggle.visible);
    EXPECT_EQ(source.switchButton.toolTip, L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます");
    EXPECT_EQ(source.buttonCount, 5);
    const auto& filter = *panel->blocks[1]->header;
    EXPECT_EQ(filter.enableCheck.toolTip, L"フィルタ効果の有効・無効");
    EXPECT_EQ(filter.switchButton.toolTip, L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます");
    EXPECT_FALSE(filter.clippingToggle.visible);
    // The first button added is the rightmost.
    EXPECT_GT(filter.enableCheck.controlRect.x, filter.lockToggle.controlRect.x);
    EXPECT_FALSE(panel->blocks[2]->header->lockToggle.visible);

    auto basic = mediaObject(1, nullptr, nullptr, L"基本出力");
    focus(basic);
    EXPECT_FALSE(panel->blocks[0]->header->clippingToggle.visible);
    EXPECT_FALSE(panel->blocks[0]->header->cameraToggle.visible);
    EXPECT_EQ(panel->blocks[0]->header->buttonCount, 3);
}

TEST_F(Blocks, ClippingAndCameraExcludeEachOtherAndOneUndoRestoresBoth)
{
    auto o = mediaObject(0);
    o->camera = true;
    o->clipping = false;
    focus(o);
    const size_t before = undoSteps();
    clickOn(panel->blocks[0]->header->clippingToggle);
    EXPECT_TRUE(o->clipping);
    EXPECT_FALSE(o->camera);
    EXPECT_EQ(undoSteps(), before + 1);
    // The flags rebuild the blocks: the new toggles show the state.
    EXPECT_TRUE(panel->blocks[0]->header->clippingToggle.checked);
    EXPECT_FALSE(panel->blocks[0]->header->cameraToggle.checked);
    undo->undo();
    drain();
    EXPECT_FALSE(o->clipping);
    EXPECT_TRUE(o->camera);

    clickOn(panel->blocks[0]->header->cameraToggle);
    EXPECT_FALSE(o->camera);
    clickOn(panel->blocks[0]->header->cameraToggle);
    EXPECT_TRUE(o->camera);
}

TEST_F(Blocks, LockingASourceLocksItsOutputAndEnableWritesTheFlag)
{
    auto filter = std::make_shared<CheckFilter>();
    auto o = mediaObject(0, filter);
    focus(o);
    clickOn(panel->blocks[0]->header->lockToggle);
    EXPECT_TRUE(o->effects[0]->lock);
    EXPECT_TRUE(o->effects[1]->lock);
    EXPECT_TRUE(panel->blocks[0]->header->lockToggle.checked);
    undo->undo();
    drain();
    EXPECT_FALSE(o->effects[0]->lock);
    EXPECT_FALSE(o->effects[1]->lock);

    const Component::EffectSetting* block = panel->blocks[1].get();
    clickOn(block->header->enableCheck);
    EXPECT_TRUE(filter->disable);
    // A refresh, not a rebuild.
    EXPECT_EQ(panel->blocks[1].get(), block);
    EXPECT_FALSE(block->header->enableCheck.checked);
}

TEST_F(Blocks, CollapseRecordsNoUndoFiresNothingAndIsSavedWithTheEffect)
{
    auto filter = std::make_shared<CheckFilter>();
    auto o = mediaObject(0, filter);
    focus(o);
    int notes = 0;
    Event::EventInstance listener;
    listener.add(listener->objectChanged, [&](Event::ObjectRef&) { ++notes; });
    const size_t before = undoSteps();
    const int32_t expanded = panel->contentHeight;
    clickOn(panel->blocks[1]->header->collapseButton);
    EXPECT_TRUE(filter->hide);
    EXPECT_TRUE(panel->blocks[1]->editors.empty());
    EXPECT_EQ(panel->contentHeight, expanded - 2 * Component::EffectItemBaseControl::defaultRowHeight());
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(notes, 0);
    const std::wstring path = dir.wfile(L"effect.ini");
    {
        System::IniFile::Save save(path);
        save.writeSection("effect");
        filter->saveIniSectionParameter(save);
    }
    System::IniFile file;
    file.loadFile(path);
    EXPECT_EQ(file.getValue("effect", "display.hide").toInt(0), 1);
    clickOn(panel->blocks[1]->header->collapseButton);
    EXPECT_FALSE(filter->hide);
    EXPECT_EQ(panel->blocks[1]->editors.size(), 2u);
}

TEST_F(Blocks, DraggingAFilterAcrossItsNeighbourSwapsThemAsOneUndoStep)
{
    auto a = std::make_shared<CheckFilter>(L"A"), b = std::make_shared<CheckFilter>(L"B");
    auto o = mediaObject(0, a, b);
    focus(o);
    const size_t before = undoSteps();
    Component::EffectSetting* blockA = panel->blocks[1].get();
    const int x = blockA->controlRect.x + 60;
    const int y = blockA->header->controlRect.y + 5;
    Platform::Ui::Headless::pointerMove(hwnd(), x, y);
    drain();
    Platform::Ui::Headless::button(hwnd(), 1, true, x, y);
    drain();
    EXPECT_TRUE(blockA->selected);
    EXPECT_EQ(Component::EffectSetting::selectedEffect(), a.get());
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::swapPanels);
    const int step = blockA->controlRect.height;
    for (int i = 1; i <= 3; ++i) {
        Platform::Ui::Headless::pointerMove(hwnd(), x, y + step * i / 3 + 6);
        drain();
    }
    EXPECT_EQ(o->effects[2], b);
    EXPECT_EQ(o->effects[3], a);
    EXPECT_EQ(panel->blocks[2].get(), blockA);
    for (int i = 3; i >= 0; --i) {
        Platform::Ui::Headless::pointerMove(hwnd(), x, y + step * i / 3 - 6);
        drain();
    }
    EXPECT_EQ(o->effects[2], a);
    for (int i = 0; i <= 3; ++i) {
        Platform::Ui::Headless::pointerMove(hwnd(), x, y + step * i / 3 + 6);
        drain();
    }
    Platform::Ui::Headless::button(hwnd(), 1, false, x, y + step + 6);
    drain();
    EXPECT_EQ(o->effects[3], a);
    EXPECT_FALSE(blockA->selected);
    EXPECT_EQ(Component::EffectSetting::selectedEffect(), nullptr);
    EXPECT_EQ(undoSteps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(o->effects[2], a);
    EXPECT_EQ(o->effects[3], b);
}

TEST_F(Blocks, ASourceBlockIsNotMovable)
{
    auto a = std::make_shared<CheckFilter>(L"A");
    auto o = mediaObject(0, a);
    focus(o);
    Component::EffectSetting* source = panel->blocks[0].get();
    const int x = source->controlRect.x + 60, y = source->header->controlRect.y + 5;
    Platform::Ui::Headless::pointerMove(hwnd(), x, y);
    drain();
    Platform::Ui::Headless::button(hwnd(), 1, true, x, y);
    drain();
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::no);
    EXPECT_FALSE(source->selected);
    Platform::Ui::Headless::pointerMove(hwnd(), x, y + 200);
    drain();
    Platform::Ui::Headless::button(hwnd(), 1, false, x, y + 200);
    drain();
    EXPECT_EQ(o->effects[2], a);
}

// A file item with an editor that records the path it is given.
class FileFilter : public TestEffect {
public:
    FileFilter()
        : TestEffect(L"画像", kindFilter), check(*this, L"チェック", false), file(*this, L"ファイル", L"", nullptr)
    {
    }
    bool isDropFileSupported(const std::wstring& path) override { return path.ends_with(L".png"); }
    Effect::EffectItemCheck check;
    Effect::EffectItemFile file;
};

class RecordingFileEditor : public Component::EffectItemControl<Effect::EffectItemFile> {
public:
    using EffectItemControl::EffectItemControl;
    void updateFile(const std::wstring& path) override { item->setFilePath(path); }
};

TEST_F(Blocks, ADroppedFileGoesToTheFileEditorWhenTheEffectTakesIt)
{
    installEditor<Effect::EffectItemFile, RecordingFileEditor>();
    auto filter = std::make_shared<FileFilter>();
    auto o = mediaObject(0, std::make_shared<CheckFilter>(), filter);
    focus(o);
    Component::EffectSetting& block = *panel->blocks[2];
    Window::DropData png{{L"/tmp/a.png"}, 0, 0, false};
    Window::DropData text{{L"/tmp/a.txt"}, 0, 0, false};
    EXPECT_TRUE(block.dragOver(0, 0, png));
    EXPECT_FALSE(block.dragOver(0, 0, text));
    EXPECT_FALSE(panel->blocks[1]->dragOver(0, 0, png));
    EXPECT_TRUE(block.drop(0, 0, png));
    EXPECT_EQ(*filter->file.getFilePath(), L"/tmp/a.png");
    EXPECT_FALSE(panel->blocks[1]->drop(0, 0, png));
    Effect::setItemControlConstructor(typeid(Effect::EffectItemFile), nullptr);
}

}  // namespace
