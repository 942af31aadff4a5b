// Saves that never lose a file to one object: text objects whatever their
// font, a whole save that names what it cannot write, and the salvage saves
// of backups and recovery that keep every other object.
#include <gtest/gtest.h>

#include "edit/LayerEntry.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "effect/EffectItemSelect.h"
#include "tests/edit/EditFixture.h"

using namespace TestSupport;
using EditTest::EditFixture;

namespace {

bool logged(const LogCapture& log, const std::string& type, const std::string& place, const std::string& part)
{
    for (const auto& l : log.lines)
        if (l.type == type && l.place == place && l.text.find(part) != std::string::npos) return true;
    return false;
}

class ProjectFileSaveTest : public EditFixture {
protected:
    template <class T>
    static T* itemOf(Edit::Object& object, uint8_t type)
    {
        for (const auto& effect : object.effects)
            for (Effect::EffectItem* item : effect->items)
                if (item->type == type) return static_cast<T*>(item);
        return nullptr;
    }
    std::string saveText(const Edit::Project& p, const std::wstring& name,
                         Edit::ProjectFile::SaveMode mode = Edit::ProjectFile::SaveMode::Whole)
    {
        Edit::ProjectFile::save(p, dir.wfile(name), mode);
        return readFile(dir.file(System::String::wideToUtf8(name)));
    }
    static std::string lineOf(const std::string& text, const std::string& section, const std::string& key)
    {
        const size_t at = text.find("[" + section + "]\r\n");
        const size_t k = text.find("\r\n" + key + "=", at);
        if (at == std::string::npos || k == std::string::npos) return {};
        const size_t from = k + 2 + key.size() + 1;
        return text.substr(from, text.find("\r\n", from) - from);
    }
};

}  // namespace

TEST_F(ProjectFileSaveTest, TextObjectsSaveLoadAndSaveAgainWhateverTheirFont)
{
    const auto fonts = Effect::EffectItemFontSelect::getFontList();
    ASSERT_FALSE(fonts->entries.empty()) << "the machine lists no fonts";
    const std::wstring lastFont = fonts->entries.rbegin()->second;
    const std::string defaultLabel = System::String::wideToUtf8(
        fonts->getLabel(fonts->validValue(Effect::EffectItemFontSelect::getDefaultFontIndex())));

    Edit::Project p;
    auto scene = p.getScene(0);
    auto listed = make(*scene, 0, 0, 10, L"テキスト");
    auto unlisted = make(*scene, 1, 0, 10, L"テキスト");
    auto noList = make(*scene, 2, 0, 10, L"テキスト");
    using Font = Effect::EffectItemFontSelect;
    ASSERT_TRUE(itemOf<Font>(*listed, Effect::EffectItem::typeFontSelect));
    itemOf<Font>(*listed, Effect::EffectItem::typeFontSelect)->value = fonts->entries.rbegin()->first;
    itemOf<Font>(*unlisted, Effect::EffectItem::typeFontSelect)->value = 99999;
    Font* bare = itemOf<Font>(*noList, Effect::EffectItem::typeFontSelect);
    bare->list = std::make_shared<Effect::EffectItemSelect::SharedList>();
    bare->value = 3;
    scene->updateLayers();

    std::string first;
    {
        LogCapture log;
        ASSERT_NO_THROW(first = saveText(p, L"text.tvp2"));
        EXPECT_EQ(log.count("WARN"), 2u);
        EXPECT_TRUE(logged(log, "WARN", "Effect::EffectItemFontSelect::toString",
                           "font not listed. [" + System::String::toAnsi(L"フォント") + "] value=99999"));
        EXPECT_TRUE(logged(log, "WARN", "Effect::EffectItemFontSelect::toString", "font list empty."));
    }
    EXPECT_EQ(lineOf(first, "0.0", "フォント"), System::String::wideToUtf8(lastFont));
    EXPECT_EQ(lineOf(first, "1.0", "フォント"), defaultLabel);
    EXPECT_EQ(lineOf(first, "2.0", "フォント"), "3");

    Edit::Project q;
    EXPECT_EQ(Edit::ProjectFile::load(q, dir.wfile(L"text.tvp2")).failedObjects, 0);
    const std::string second = saveText(q, L"again.tvp2");
    EXPECT_EQ(lineOf(second, "0.0", "フォント"), System::String::wideToUtf8(lastFont));
    Edit::Project r;
    EXPECT_EQ(Edit::ProjectFile::load(r, dir.wfile(L"again.tvp2")).failedObjects, 0);
    EXPECT_EQ(saveText(r, L"third.tvp2"), second);
}

TEST_F(ProjectFileSaveTest, AnObjectThatCannotBeWrittenFailsAWholeSaveAndIsLeftOutOfASalvage)
{
    Edit::Project p;
    auto scene = p.getScene(0);
    make(*scene, 0, 0, 10);
    auto bad = make(*scene, 1, 20, 30);
    make(*scene, 2, 40, 50);
    auto* blend = itemOf<Effect::EffectItemSelect>(*bad, Effect::EffectItem::typeSelect);
    ASSERT_TRUE(blend);
    blend->value = 12345;
    scene->updateLayers();

    writeFile(dir.file("p.tvp2"), "previous");
    {
        LogCapture log;
        try {
            Edit::ProjectFile::save(p, dir.wfile(L"p.tvp2"));
            FAIL() << "the save went through";
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("failed to save object."), std::string::npos) << what;
            EXPECT_NE(what.find("section=1 scene=0 layer=1 frame=20"), std::string::npos) << what;
            EXPECT_NE(what.find(System::String::toAnsi(L"item=[" + blend->name + L"]")), std::string::npos) << what;
        }
        EXPECT_TRUE(logged(log, "ERROR", "Exception", "failed to save object."));
    }
    EXPECT_EQ(readFile(dir.file("p.tvp2")), "previous");

    LogCapture log;
    const auto result = Edit::ProjectFile::save(p, dir.wfile(L"p.tvp2"), Edit::ProjectFile::SaveMode::Salvage);
    EXPECT_EQ(result.skippedObjects, 1);
    EXPECT_TRUE(logged(log, "WARN", "Edit::Project::save", "object skipped. section=1 scene=0 layer=1"));
    // The objects after the skipped one keep the series without a gap.
    Edit::Project q;
    EXPECT_EQ(Edit::ProjectFile::load(q, dir.wfile(L"p.tvp2")).failedObjects, 0);
    EXPECT_EQ(q.findScene(0)->getLayer(0).objects.size(), 1u);
    EXPECT_EQ(q.findScene(0)->getLayer(1).objects.size(), 0u);
    EXPECT_EQ(q.findScene(0)->getLayer(2).objects.size(), 1u);
}
