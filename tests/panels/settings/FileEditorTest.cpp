// The editors that take files and scenes: the file row with its clear mark
// and dialog, the entry-or-file choice, the mask source with its linked
// check, and the scene choice with its hint.
#include <gtest/gtest.h>

#include "core/FileName.h"
#include "edit/Project.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemMaskSelect.h"
#include "panels/settings/EffectItemComboFileControl.h"
#include "panels/settings/EffectItemFileControl.h"
#include "panels/settings/EffectItemSceneControl.h"
#include "platform/ui/FileChooser.h"
#include "tests/panels/settings/PanelFixture.h"
#include "window/ToolTips.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;
using SharedList = Effect::EffectItemSelect::SharedList;

namespace {

const std::wstring imageFilter(L"画像 (*.png)\0*.png\0", 18);

std::shared_ptr<const SharedList> shapes()
{
    auto list = std::make_shared<SharedList>();
    list->addEntry(0, L"円");
    list->addEntry(1, L"四角形");
    list->updateIndex();
    return list;
}

class FileFilter : public TestEffect {
public:
    FileFilter() : TestEffect(L"画像", kindFilter), file(*this, L"ファイル", L"", &imageFilter) {}
    bool command(NotifyParam& param) override
    {
        commands.push_back(param.code);
        return true;
    }
    Effect::EffectItemFile file;
    std::vector<int32_t> commands;
};

// A source of a file, answering the information command.
class FileSource : public FileFilter {
public:
    FileSource() { kind = kindInput; }
};

class ShapeFilter : public TestEffect {
public:
    ShapeFilter()
        : TestEffect(L"形", kindFilter),
          shape(*this, L"形状", Effect::EffectItem::typeFigureSelect, shapes(), &imageFilter, 0, L"")
    {
    }
    Effect::EffectItemComboFile shape;
};

class MaskFilter : public TestEffect {
public:
    MaskFilter()
        : TestEffect(L"マスク", kindFilter),
          mask(*this, L"マスクの種類", 0, &fit),
          fit(*this, L"シーンの長さを合わせる", false)
    {
    }
    Effect::EffectItemMaskSelect mask;
    Effect::EffectItemCheck fit;
};

class SceneFilter : public TestEffect {
public:
    SceneFilter() : TestEffect(L"シーン", kindFilter), scene(*this, L"シーン", 0, 0, 1000) {}
    Effect::EffectItemScene scene;
};

class FileEditors : public EditorFixture {
protected:
    void SetUp() override
    {
        Effect::EffectItemFigureSelect::setFigureList(shapes());
        EditorFixture::SetUp();
    }
    void TearDown() override
    {
        Headless::setFileChooserAnswer({});
        EditorFixture::TearDown();
        Effect::EffectItemFigureSelect::setFigureList({});
    }
    template <class Editor>
    Editor& editor(size_t row = 0)
    {
        return dynamic_cast<Editor&>(*panel->blocks.at(1)->editors.at(row));
    }
    // The next file dialog answers with the path, or is cancelled; the
    // dialogs seen so far are counted.
    void answerFileDialog(std::wstring path)
    {
        Headless::setFileChooserAnswer([this, path](Platform::Ui::FileChooserRequest& r, uintptr_t) {
            ++dialogs;
            startedAt = r.path;
            if (path.empty()) return false;
            r.path = path;
            return true;
        });
    }
    int dialogs = 0;
    std::wstring startedAt;
};

TEST_F(FileEditors, TheFileRowShowsTheNameAfterTheLastSeparatorAndStoresAVariableExpanded)
{
    auto f = add<FileFilter>(0);
    focus(objects[0]);
    auto& e = editor<Component::EffectItemFileControl>();
    EXPECT_EQ(e.fileText.text, L"未選択");
    const size_t before = steps();
    const struct {
        const wchar_t* path;
        const wchar_t* shown;
    } cases[] = {{L"C:\\movies\\a.mp4", L"a.mp4"}, {L"/home/u/a.mp4", L"a.mp4"}, {L"b.png", L"b.png"}};
    for (const auto& c : cases) {
        e.updateFile(c.path);
        drain();
        EXPECT_EQ(f->file.path, c.path);
        EXPECT_EQ(editor<Component::EffectItemFileControl>().fileText.text, c.shown) << c.path;
    }
    EXPECT_EQ(steps(), before + 3);
    editor<Component::EffectItemFileControl>().updateFile(L"%AppData%/a.png");
    drain();
    EXPECT_EQ(f->file.path, System::FileName::expanded(L"%AppData%/a.png"));
    EXPECT_EQ(f->file.path.find(L'%'), std::wstring::npos);
    undo->undo();
    drain();
    EXPECT_EQ(f->file.path, L"b.png");
}

TEST_F(FileEditors, TheClearMarkEmptiesThePathShowsThePlaceholderAndGoes)
{
    auto f = add<FileFilter>(0);
    f->file.path = L"/m/a.png";
    f->file.emptyText = L"現在のシーンの音声";
    focus(objects[0]);
    auto* e = &editor<Component::EffectItemFileControl>();
    const auto& r = e->fileText.controlRect;
    const int y = r.y + r.height / 2, crossX = r.x + r.width - r.height / 2;
    Headless::pointerMove(hwnd(), r.x + 4, y);
    drain();
    EXPECT_TRUE(e->fileText.clearShown);
    const size_t before = steps();
    clickAt(crossX, y);
    EXPECT_TRUE(f->file.path.empty());
    EXPECT_EQ(steps(), before + 1);
    e = &editor<Component::EffectItemFileControl>();
    EXPECT_EQ(e->fileText.text, L"現在のシーンの音声");
    EXPECT_FALSE(e->fileText.clearShown);
    // Resting on the name asks the effect for the file's information once it asked for that.
    e->fileText.hoverTip();
    EXPECT_TRUE(f->commands.empty());
    e->setFileInformationHover();
    e->fileText.hoverTip();
    EXPECT_EQ(f->commands, std::vector<int32_t>{100});
    // Nothing left to clear: the mark stays away.
    Headless::pointerMove(hwnd(), r.x + 300, r.y + 300);
    drain();
    Headless::pointerMove(hwnd(), r.x + 4, y);
    drain();
    EXPECT_FALSE(e->fileText.clearShown);
}

TEST_F(FileEditors, TheNameButtonsDialogStartsAtThePathAndACancelLeavesNoStep)
{
    auto f = add<FileFilter>(0);
    f->file.path = L"/m/old.png";
    focus(objects[0]);
    const size_t before = steps();
    answerFileDialog(L"");
    clickOn(editor<Component::EffectItemFileControl>().nameButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(startedAt, L"/m/old.png");
    EXPECT_EQ(f->file.path, L"/m/old.png");
    EXPECT_EQ(steps(), before);
    answerFileDialog(L"/m/new.png");
    clickOn(editor<Component::EffectItemFileControl>().nameButton);
    EXPECT_EQ(f->file.path, L"/m/new.png");
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(FileEditors, AFileDropsTheEntryAndAnEntryDropsTheFileInEverySelectedObject)
{
    auto shown = add<ShapeFilter>(0), other = add<ShapeFilter>(1);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    auto& e = editor<Component::EffectItemComboFileControl>();
    EXPECT_EQ(e.button.label, L"円");
    EXPECT_EQ(e.nameButton.toolTip, L"ファイルから選択");
    answerFileDialog(L"C:\\img\\star.png");
    clickOn(e.nameButton);
    EXPECT_EQ(shown->shape.index, -1);
    EXPECT_EQ(shown->shape.path, L"C:\\img\\star.png");
    EXPECT_EQ(other->shape.index, 0) << "a file reaches the shown object only";
    EXPECT_EQ(editor<Component::EffectItemComboFileControl>().button.label, L"star.png");
    other->shape.path = L"/x.png";
    other->shape.index = -1;
    const size_t before = steps();
    editor<Component::EffectItemComboFileControl>().select(1);
    drain();
    for (auto* s : {&shown->shape, &other->shape}) {
        EXPECT_EQ(s->index, 1);
        EXPECT_TRUE(s->path.empty());
    }
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(editor<Component::EffectItemComboFileControl>().button.label, L"四角形");
}

TEST_F(FileEditors, ASceneMaskShowsTheLinkedCheckAfterTheRebuildAndAFigureHidesIt)
{
    Edit::Project& project = edit->getProject();
    project.getScene(1)->name = L"S1";
    auto f = add<MaskFilter>(0);
    focus(objects[0]);
    auto rows = [&] { return panel->blocks.at(1)->editors.size(); };
    EXPECT_EQ(rows(), 1u) << "the check hides while a figure is the source";
    {
        MenuAnswer menu(L"S1");
        clickOn(editor<Component::EffectItemMaskSelectControl>().nameButton);
        EXPECT_EQ(menu.order, (std::vector<std::wstring>{L"ファイルから選択", L"-", L"S1"}));
    }
    drain();
    EXPECT_EQ(f->mask.scene, 1);
    EXPECT_EQ(f->mask.figure, -1);
    EXPECT_TRUE(f->fit.shown);
    EXPECT_EQ(rows(), 2u);
    EXPECT_EQ(editor<Component::EffectItemMaskSelectControl>().button.label, L"S1");
    editor<Component::EffectItemMaskSelectControl>().select(1);
    drain();
    EXPECT_EQ(f->mask.scene, -1);
    EXPECT_EQ(f->mask.figure, 1);
    EXPECT_FALSE(f->fit.shown);
    EXPECT_EQ(rows(), 1u);
    // A scene gone by the time it is chosen: the first figure.
    editor<Component::EffectItemMaskSelectControl>().chooseScene(7);
    drain();
    EXPECT_EQ(f->mask.figure, 0);
    EXPECT_EQ(f->mask.scene, -1);
}

TEST_F(FileEditors, WithOnlyTheRootSceneTheMenusHoldNoSceneAndTheSceneRowHints)
{
    auto f = add<SceneFilter>(0);
    objects.push_back(mediaObject(1, std::make_shared<MaskFilter>()));
    focus(objects[0]);
    auto& e = editor<Component::EffectItemSceneControl>();
    EXPECT_EQ(e.sceneName.text, L"未選択");
    {
        MenuAnswer menu;
        clickOn(e.nameButton);
        EXPECT_EQ(menu.shown, 0);
    }
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"シーンを追加すると表示されます");
    EXPECT_EQ(Window::ToolTips::timeOut(), 3000);
    focus(objects[1]);
    {
        MenuAnswer menu;
        clickOn(editor<Component::EffectItemMaskSelectControl>().nameButton);
        EXPECT_EQ(menu.order, std::vector<std::wstring>{L"ファイルから選択"});
    }
    // A scene of its own: listed, chosen, named; one step.
    Edit::Project& project = edit->getProject();
    project.getScene(2)->name.clear();
    focus(objects[0]);
    const size_t before = steps();
    {
        MenuAnswer menu(L"Scene2");
        project.getScene(2)->name = L"Scene2";
        clickOn(editor<Component::EffectItemSceneControl>().nameButton);
    }
    EXPECT_EQ(f->scene.value, 2);
    EXPECT_EQ(steps(), before + 1);
    project.getScene(2)->name.clear();
    editor<Component::EffectItemSceneControl>().updateValue();
    EXPECT_EQ(editor<Component::EffectItemSceneControl>().sceneName.text, L"Scene2") << "the default name";
}

TEST_F(FileEditors, ASourcesFileRowShowsTheMediaInformationOnHover)
{
    auto source = std::make_shared<FileSource>();
    objects.push_back(
        object(0, 0, 99, {source, std::make_shared<TestEffect>(L"標準出力", Effect::EffectBase::kindOutput)}));
    objects.push_back(mediaObject(1, std::make_shared<FileFilter>()));
    focus(objects[0]);
    auto& e = dynamic_cast<Component::EffectItemFileControl&>(*panel->blocks.at(0)->editors.at(0));
    e.fileText.hoverTip();
    EXPECT_EQ(source->commands, std::vector<int32_t>{100});
    // A filter's file row does not ask.
    focus(objects[1]);
    auto filter = std::static_pointer_cast<FileFilter>(objects[1]->effects[2]);
    editor<Component::EffectItemFileControl>().fileText.hoverTip();
    EXPECT_TRUE(filter->commands.empty());
}

}  // namespace
