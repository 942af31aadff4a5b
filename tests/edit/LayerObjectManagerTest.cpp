#include <gtest/gtest.h>

#include "edit/LayerObjectManager.h"
#include "edit/Object.h"
#include "effect/EffectItemInteger.h"
#include "tests/edit/EditFixture.h"

using namespace Edit;
using EditTest::EditFixture;

namespace {

std::vector<int32_t> starts(const LayerEntry& entry)
{
    std::vector<int32_t> s;
    for (const auto& o : entry.objects) s.push_back(o->start);
    return s;
}

// Layer L holds one object starting at frame 100 * L + 1, for L = 0..4.
void fill(LayerObjectManager& m)
{
    for (int32_t l = 0; l <= 4; ++l) m.createObject(l, 100 * l + 1, 100 * l + 10);
    m.updateLayers();
}

std::vector<int32_t> layerOfEach(const LayerObjectManager& m)
{
    std::vector<int32_t> r;
    for (int32_t l = 0; l < m.layerCount(); ++l) {
        const auto& objects = m.getLayer(l).objects;
        r.push_back(objects.empty() ? -1 : objects[0]->start / 100);
        for (const auto& o : objects) EXPECT_EQ(o->layer, l);
        EXPECT_EQ(m.getLayer(l).layer->index, l);
    }
    return r;
}

}  // namespace

TEST(LayerObjectManager, EntriesAndTheSharedEmptyEntry)
{
    LayerObjectManager m;
    m.ensureLayer(0);
    m.ensureLayer(5);
    m.ensureLayer(-1);
    ASSERT_EQ(m.layerCount(), 6);
    for (int32_t l = 0; l < 6; ++l) EXPECT_EQ(m.getLayer(l).layer->index, l);
    EXPECT_TRUE(m.getLayer(100).objects.empty());
    EXPECT_EQ(&m.getLayer(100), &m.getLayer(-3));
    EXPECT_THROW(m.createObject(-1, 0, 5), std::runtime_error);
    EXPECT_TRUE(LayerEntry::empty().objects.empty());
    m.updateLayers();
    EXPECT_EQ(m.lastUsedLayer, 0);
    EXPECT_EQ(m.lastFrame, 0);
}

TEST(LayerObjectManager, DeferredSortPurgeAndFind)
{
    LayerObjectManager m;
    auto c = m.createObject(0, 40, 49);
    auto a = m.createObject(0, 0, 9);
    auto b = m.createObject(0, 20, 29);
    m.updateLayers();
    EXPECT_EQ(starts(m.getLayer(0)), (std::vector<int32_t>{0, 20, 40}));
    EXPECT_EQ(m.lastFrame, 49);

    m.moveObjectToLayer(b, 2);
    EXPECT_EQ(m.getLayer(0).objects.size(), 3u);  // still there until the update
    EXPECT_EQ(m.getLayer(2).objects.size(), 1u);
    m.updateLayers();
    EXPECT_EQ(starts(m.getLayer(0)), (std::vector<int32_t>{0, 40}));
    EXPECT_EQ(m.lastUsedLayer, 2);

    const auto& entry = m.getLayer(0);
    EXPECT_EQ(entry.findNearestObject(5, 5), a);
    EXPECT_EQ(entry.findNearestObject(9, 9), a);
    EXPECT_EQ(entry.findNearestObject(20, 20), nullptr);  // between the two
    EXPECT_EQ(entry.findNearestObject(0, 100), c);        // nearest to frame 50
    EXPECT_EQ(entry.lowerBoundByEnd(10) - entry.objects.begin(), 1);
    EXPECT_EQ(entry.upperBoundByStart(40) - entry.objects.begin(), 2);

    m.detachObject(*a);
    m.updateLayers();
    EXPECT_EQ(a->layer, -1);
    EXPECT_EQ(starts(m.getLayer(0)), (std::vector<int32_t>{40}));
}

TEST(LayerObjectManager, MoveDeleteAndInsertLayers)
{
    LayerObjectManager m;
    fill(m);
    EXPECT_FALSE(m.moveLayer(2, 2));
    EXPECT_FALSE(m.moveLayer(0, 5));
    EXPECT_TRUE(m.moveLayer(0, 3));
    EXPECT_EQ(layerOfEach(m), (std::vector<int32_t>{1, 2, 3, 0, 4}));
    EXPECT_TRUE(m.moveLayer(3, 0));
    EXPECT_EQ(layerOfEach(m), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    m.findLayer(1)->layer->name = L"one";
    auto doomed = m.getLayer(1).objects[0];
    const auto oldLayer = m.getLayer(1).layer;
    const auto fresh = m.deleteLayer(1);
    m.updateLayers();
    EXPECT_EQ(doomed->layer, -1);
    EXPECT_EQ(oldLayer->index, -1);
    EXPECT_EQ(layerOfEach(m), (std::vector<int32_t>{0, 2, 3, 4, -1}));
    EXPECT_EQ(fresh, m.getLayer(4).layer);
    EXPECT_TRUE(fresh->name.empty());

    m.insertLayer(1);
    m.updateLayers();
    EXPECT_EQ(layerOfEach(m), (std::vector<int32_t>{0, -1, 2, 3, 4}));

    // A record put back lands at its index even past the list.
    auto record = std::make_shared<Layer>();
    record->name = L"back";
    m.insertLayer(8, record);
    EXPECT_EQ(m.getLayer(8).layer, record);
    EXPECT_EQ(record->index, 8);
}

TEST(LayerObjectManager, DeletingAnEmptyLayerPastTheLastUsedOneMovesNothing)
{
    LayerObjectManager m;
    fill(m);
    m.ensureLayer(7);
    m.deleteLayer(6);
    m.updateLayers();
    EXPECT_EQ(layerOfEach(m), (std::vector<int32_t>{0, 1, 2, 3, 4, -1, -1, -1}));
}

TEST(LayerObjectManager, MovingALayerLeavesObjectsPendingPurgeAlone)
{
    LayerObjectManager m;
    fill(m);
    auto gone = m.getLayer(1).objects[0];
    m.detachObject(*gone);
    m.moveLayer(1, 3);
    m.updateLayers();
    EXPECT_EQ(gone->layer, -1);
    EXPECT_TRUE(m.getLayer(3).objects.empty());
}

TEST(LayerObjectManager, FitObjectLength)
{
    LayerObjectManager m;
    m.createObject(0, -10, 0);
    auto o = m.createObject(0, 10, 20);
    m.createObject(0, 25, 30);
    m.updateLayers();
    m.fitObjectLength(*o, 30, false);
    EXPECT_EQ(o->end, 24);
    o->end = 20;
    m.fitObjectLength(*o, 30, true);
    EXPECT_EQ(o->start, 1);
    m.fitObjectLength(*o, 1, false);
    EXPECT_EQ(o->end, 1);
    o->midPoints = {1};
    o->end = 20;
    m.fitObjectLength(*o, 5, false);
    EXPECT_EQ(o->end, 20);
}

class LayerRangeTest : public EditFixture {};

TEST_F(LayerRangeTest, ControlObjectsReachTheLayersBelow)
{
    LayerObjectManager m;
    auto all = make(m, 0, 0, 99, L"グループ制御");
    auto two = make(m, 2, 50, 59, L"グループ制御");
    make(m, 1, 0, 99);
    auto* range = dynamic_cast<Effect::EffectItemInteger*>(two->effects[0]->items.back());
    ASSERT_NE(range, nullptr);
    range->value = 2;
    m.findLayer(2)->needsRangeRebuild = true;
    m.updateLayers();
    EXPECT_TRUE(all->actsOnLayersBelow);
    ASSERT_EQ(m.getLayer(0).ranges.size(), 1u);
    EXPECT_EQ(m.getLayer(0).ranges[0].layers, 1000000);
    EXPECT_TRUE(m.getLayer(1).ranges.empty());

    struct Hit {
        int32_t start;
        bool exact;
    };
    const auto hits = [&](int32_t layer, int32_t from, int32_t to) {
        std::vector<int32_t> r;
        m.forEachLayerRangeObject(layer, from, to,
                                  [&](int32_t s, int32_t, bool exact) { r.push_back(s * 10 + exact); });
        return r;
    };
    EXPECT_EQ(hits(4, 0, 200), (std::vector<int32_t>{0, 501}));
    EXPECT_EQ(hits(5, 0, 200), (std::vector<int32_t>{0}));
    EXPECT_EQ(hits(4, 60, 200), (std::vector<int32_t>{0}));
    EXPECT_EQ(hits(0, 0, 200), (std::vector<int32_t>{}));
}
