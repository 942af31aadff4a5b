#include <gtest/gtest.h>

#include <limits>

#include "edit/ColorSetting.h"
#include "edit/UndoRecords.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "tests/edit/ServiceFixture.h"
#include "tests/support/TestSupport.h"

using namespace Edit;
using EditTest::picture;

namespace {

template <class T>
T& itemOf(Object& o, size_t effect, size_t index)
{
    return dynamic_cast<T&>(*o.effects.at(effect)->items.at(index));
}

}  // namespace

class UndoTest : public EditTest::ServiceFixture {
protected:
    // Commits one step that moves the object's start by one frame.
    void nudge(const std::shared_ptr<Object>& o)
    {
        change([&](UpdateSection& s, Undo::UndoService& u) {
            u.pushObjectUpdate(o);
            ++o->start;
            s.updateLayers = true;
        });
    }
    std::shared_ptr<Object> created()
    {
        std::shared_ptr<Object> o;
        change([&](UpdateSection& s, Undo::UndoService& u) {
            o = scene().createObjectWithEffect(L"図形", 0, 10, 100);
            u.pushObjectCreate(o);
            s.updateLayers = true;
        });
        return o;
    }
    size_t steps() { return scene().undoHistory.steps.size(); }
};

TEST_F(UndoTest, ScopedEditsUndoAndRedoToExactlyTheSameStates)
{
    std::vector<std::vector<std::string>> states{picture(scene())};
    std::shared_ptr<Object> a, b;
    change([&](UpdateSection& s, Undo::UndoService& u) {
        a = scene().createObjectWithEffect(L"図形", 0, 0, 99);
        u.pushObjectCreate(a);
        s.updateLayers = true;
    });
    states.push_back(picture(scene()));
    change([&](UpdateSection& s, Undo::UndoService& u) {
        b = scene().createObjectWithEffect(L"テキスト", 1, 50, 60);
        u.pushObjectCreate(b);
        s.updateLayers = true;
    });
    states.push_back(picture(scene()));
    change([&](UpdateSection& s, Undo::UndoService& u) {  // move to another layer and later in time
        u.pushObjectUpdate(a);
        a->start += 200;
        a->end += 200;
        scene().moveObjectToLayer(a, 1);
        s.updateLayers = true;
    });
    states.push_back(picture(scene()));
    change([&](UpdateSection&, Undo::UndoService& u) {  // values, a mid point and a flag
        u.pushObjectSection(a);
        a->addMidPoint(240);
        itemOf<Effect::EffectItemNumber>(*a, 0, 1).setValue(321, 1);
        a->effects[1]->disable = true;
    });
    states.push_back(picture(scene()));
    change([&](UpdateSection& s, Undo::UndoService& u) {
        u.pushObjectDelete(b);
        scene().detachObject(*b);
        s.updateLayers = true;
    });
    states.push_back(picture(scene()));
    ASSERT_EQ(steps(), 5u);
    EXPECT_EQ(scene().getLayer(1).objects.size(), 1u);
    EXPECT_TRUE(undo->modified);

    for (size_t i = states.size() - 1; i > 0; --i) {
        undo->undo();
        EXPECT_EQ(picture(scene()), states[i - 1]) << "after undo to state " << i - 1;
    }
    undo->undo();  // nothing left
    EXPECT_EQ(picture(scene()), states[0]);
    EXPECT_EQ(a->layer, -1);
    for (size_t i = 1; i < states.size(); ++i) {
        undo->redo();
        EXPECT_EQ(picture(scene()), states[i]) << "after redo to state " << i;
    }
    EXPECT_EQ(scene().getLayer(1).objects.at(0), a);  // the same identity came back
}

TEST_F(UndoTest, CommitsTrimRedoAndHistoryLength)
{
    const auto o = created();
    nudge(o);
    undo->undo();
    ASSERT_EQ(scene().undoHistory.undoneCount, 1u);

    // A scope whose records changed nothing keeps the redo step.
    undo->modified = false;
    change([&](UpdateSection&, Undo::UndoService& u) { u.pushObjectUpdate(o); });
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(scene().undoHistory.undoneCount, 1u);
    EXPECT_FALSE(undo->modified);

    // A real commit drops it: redo does nothing.
    nudge(o);
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(scene().undoHistory.undoneCount, 0u);
    const int32_t start = o->start;
    undo->redo();
    EXPECT_EQ(o->start, start);

    undo->undoMax = 3;
    for (int i = 0; i < 4; ++i) nudge(o);
    EXPECT_EQ(steps(), 3u);
    for (int i = 0; i < 5; ++i) undo->undo();
    EXPECT_EQ(o->start, start + 1);  // the state after the first of the four

    undo->undoMax = -1;
    undo->modified = false;
    nudge(o);
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(undo->modified);
}

TEST_F(UndoTest, UndoWithAnEmptyHistoryOpensNoScope)
{
    int fired = 0;
    events.objectChanged.add(this, [&](Event::ObjectRef&) { ++fired; });
    undo->undo();
    undo->redo();
    EXPECT_EQ(fired, 0);
    created();
    EXPECT_EQ(fired, 0);  // the creating scope set no flag of its own
    undo->undo();
    EXPECT_EQ(fired, 1);
    events.removeEventInstance(this);
}

TEST_F(UndoTest, AMoveRecordsNoMidPointsAndACountChangeIsTheSectionRecords)
{
    const auto o = created();
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushObjectSection(o);
        o->addMidPoint(50);
    });
    Undo::UndoItemTemplate<Object, ObjectUndoUpdate> moved(o);
    moved.captureBefore();
    o->start = 5;
    EXPECT_TRUE(moved.commit());
    EXPECT_FALSE(moved.before.midPoints);
    EXPECT_FALSE(moved.after.midPoints);

    Undo::UndoItemTemplate<Object, ObjectUndoUpdate> count(o);
    count.captureBefore();
    o->addMidPoint(70);
    EXPECT_FALSE(count.commit());

    Undo::UndoItemTemplate<Object, ObjectUndoUpdate> shifted(o);
    shifted.captureBefore();
    o->midPoints[0] += 1;
    EXPECT_TRUE(shifted.commit());
    ASSERT_TRUE(shifted.before.midPoints);
}

TEST_F(UndoTest, GestureRecordsOutsideScopesAndCommitsOnce)
{
    const auto o = created();
    const int32_t start = o->start;
    undo->beginRecording();
    undo->pushObjectUpdate(o);
    EXPECT_TRUE(undo->recording);
    for (int i = 0; i < 3; ++i) {
        UpdateSection s(*edit);  // no step of its own
        ++o->start;
        s.updateLayers = true;
    }
    EXPECT_EQ(steps(), 1u);
    undo->commitStep();
    EXPECT_FALSE(undo->recording);
    EXPECT_EQ(steps(), 2u);
    undo->undo();
    EXPECT_EQ(o->start, start);
}

TEST_F(UndoTest, TextUndoTakesOnlyStepsOfThatOneItem)
{
    std::shared_ptr<Object> o;
    change([&](UpdateSection&, Undo::UndoService& u) {
        o = scene().createObjectWithEffect(L"テキスト", 0, 0, 10);
        u.pushObjectCreate(o);
    });
    auto& effect = *o->effects[0];
    Effect::EffectItem* textItem = nullptr;
    for (auto* item : effect.items)
        if (item->type == Effect::EffectItem::typeText) textItem = item;
    ASSERT_NE(textItem, nullptr);
    auto& text = dynamic_cast<Effect::EffectItemText&>(*textItem);
    const std::wstring longText(500, L'a');
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushEffectUpdate(o->effects[0]);
        text.text = longText;
    });
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushEffectUpdate(o->effects[0]);
        text.text[250] = L'b';
    });
    {
        const auto& step = scene().undoHistory.steps.front();
        const auto* record =
            dynamic_cast<const Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>*>(step[0].get());
        ASSERT_NE(record, nullptr);
        size_t kept = 0;
        for (const auto& copy : record->before.items) kept += copy != nullptr;
        EXPECT_EQ(kept, 1u);
        size_t index = 0;
        while (effect.items[index] != textItem) ++index;
        const auto& before = dynamic_cast<const Effect::EffectItemText&>(*record->before.items[index]);
        const auto& after = dynamic_cast<const Effect::EffectItemText&>(*record->after.items[index]);
        EXPECT_EQ(before.text, L"a");
        EXPECT_EQ(after.text, L"b");
        EXPECT_EQ(before.prefixLength, 250);
    }
    auto* other = effect.items[0];
    undo->undoText(other);  // another item: nothing
    EXPECT_EQ(text.text[250], L'b');
    undo->undoText(textItem);
    EXPECT_EQ(text.text, longText);
    undo->undoText(textItem);
    EXPECT_EQ(text.text, L"");
    undo->undoText(textItem);  // the create step is not a text step
    EXPECT_EQ(scene().undoHistory.undoneCount, 2u);
    undo->redoText(textItem);
    undo->redoText(textItem);
    EXPECT_EQ(text.text[250], L'b');

    // A step of two records is not a text step: redo keeps the count.
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushEffectUpdate(o->effects[0]);
        u.pushObjectUpdate(o);
        text.text = L"x";
        ++o->end;
    });
    undo->undoText(textItem);
    EXPECT_EQ(text.text, L"x");
    undo->undo();
    undo->redoText(textItem);
    EXPECT_EQ(scene().undoHistory.undoneCount, 1u);
}

TEST_F(UndoTest, LayerRecordsPutLayersBack)
{
    for (int32_t l = 0; l < 3; ++l) {
        change([&](UpdateSection& s, Undo::UndoService& u) {
            u.pushObjectCreate(scene().createObjectWithEffect(L"図形", l, 0, 10));
            s.updateLayers = true;
        });
    }
    const auto before = picture(scene());
    const auto layer0 = scene().getLayer(0).layer;
    change([&](UpdateSection& s, Undo::UndoService& u) {
        layer0->name = L"top";
        u.pushLayerMove(layer0);
        u.pushLayerUpdate(layer0);
        scene().moveLayer(0, 2);
        layer0->hide = true;
        s.updateLayers = true;
    });
    EXPECT_EQ(scene().getLayer(2).layer, layer0);
    undo->undo();
    EXPECT_EQ(scene().getLayer(0).layer, layer0);
    EXPECT_FALSE(layer0->hide);
    EXPECT_EQ(picture(scene()), before);

    // A layer inserted is taken out again, and comes back with its record.
    std::shared_ptr<Layer> inserted;
    change([&](UpdateSection& s, Undo::UndoService& u) {
        inserted = scene().insertLayer(1);
        u.pushLayerInsert(inserted);
        s.updateLayers = true;
    });
    EXPECT_EQ(scene().getLayer(2).objects.at(0)->layer, 2);
    undo->undo();
    EXPECT_EQ(picture(scene()), before);
    undo->redo();
    EXPECT_EQ(scene().getLayer(1).layer, inserted);
    EXPECT_TRUE(scene().getLayer(1).objects.empty());
}

TEST_F(UndoTest, RedoingALayerDeletionNeverDeletesAnotherLayer)
{
    std::vector<std::shared_ptr<Object>> o;
    for (int32_t l = 0; l < 3; ++l) {
        change([&](UpdateSection& s, Undo::UndoService& u) {
            o.push_back(scene().createObjectWithEffect(L"図形", l, 0, 10));
            u.pushObjectCreate(o.back());
            s.updateLayers = true;
        });
    }
    // Deletes a layer with its objects, as the timeline does.
    const auto deleteLayer = [&](int32_t l) {
        change([&](UpdateSection& s, Undo::UndoService& u) {
            for (const auto& object : scene().getLayer(l).objects) u.pushObjectDelete(object);
            u.pushLayerDelete(scene().getLayer(l).layer);
            scene().deleteLayer(l);
            s.updateLayers = true;
        });
    };
    deleteLayer(0);  // layers 1 and 2 move up; the slot at 2 gets fresh settings
    std::shared_ptr<Object> w;
    change([&](UpdateSection& s, Undo::UndoService& u) {
        w = scene().createObjectWithEffect(L"図形", 2, 0, 10);
        u.pushObjectCreate(w);
        s.updateLayers = true;
    });
    deleteLayer(2);
    const auto after = picture(scene());
    for (int i = 0; i < 3; ++i) undo->undo();
    for (int i = 0; i < 3; ++i) undo->redo();
    EXPECT_EQ(o[1]->layer, 0);  // the layer of the fresh slot is gone, not this one
    EXPECT_EQ(o[2]->layer, 1);
    EXPECT_EQ(picture(scene()), after);
}

TEST_F(UndoTest, EachSceneKeepsItsOwnHistory)
{
    const auto root = created();
    {
        UpdateSection s(*edit);
        edit->setCurrentScene(2);
    }
    EXPECT_EQ(undo->currentHistory, &scene().undoHistory);
    EXPECT_EQ(scene().id, 2);
    EXPECT_EQ(edit->getProject().getScene(2)->displayOrder, 1);
    undo->undo();  // scene 2 has nothing to undo
    EXPECT_EQ(root->layer, 0);
    const auto other = created();
    {
        UpdateSection s(*edit);
        edit->setCurrentScene(0);
    }
    undo->undo();
    EXPECT_EQ(root->layer, -1);
    EXPECT_EQ(other->layer, 0);
}

TEST_F(UndoTest, ColourWindowRecords)
{
    undo->pushColorSettingUpdate();  // no window: no record
    EXPECT_TRUE(undo->pending.empty());
    Component::ColorRgba current{1, 0, 0, 1}, previous{0, 0, 1, 1};
    Component::ColorSetting::setWindow(
        [&](Component::ColorRgba& c, Component::ColorRgba& p) {
            c = current;
            p = previous;
        },
        [&](const Component::ColorRgba& c, const Component::ColorRgba& p) {
            current = c;
            previous = p;
        });
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushColorSettingUpdate();
        current.green = 0.5f;
    });
    change([&](UpdateSection&, Undo::UndoService& u) {
        u.pushColorSettingUpdate();
        current.blue = std::numeric_limits<float>::quiet_NaN();
    });
    EXPECT_EQ(steps(), 2u);
    undo->undo();
    undo->undo();
    EXPECT_EQ(current.green, 0.0f);
    EXPECT_EQ(current.blue, 0.0f);
    Component::ColorSetting::setWindow({}, {});
}
