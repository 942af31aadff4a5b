#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/EditCommand.h"
#include "edit/Group.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/SetEffectCommand.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/RegistryHooks.h"
#include "tests/edit/CommandFixture.h"

namespace EditTest {
namespace {

using namespace Edit::EditCommand;
using ObjectPtr = std::shared_ptr<Edit::Object>;

using EditCommandTest = CommandFixture;

// Each command is one undo step that undo takes back to the picture before
// and redo forward to the picture after.
TEST_F(EditCommandTest, EachCommandIsOneUndoStep)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> run;
    };
    ObjectPtr a, b, c;
    const auto twoOnLayers = [&] {
        a = place(0, 0, 40);
        b = place(1, 10, 60);
        c = place(0, 70, 90);
        setLinear(*a, outputX(*a));
        {
            change([&](Edit::UpdateSection&, Undo::UndoService&) { a->addMidPoint(20); });
        }
        scene().undoHistory.steps.clear();
    };
    const std::vector<Case> cases = {
        {"createObject", twoOnLayers, [&] { createObject(*edit, L"図形", 0, 5); }},
        {"deleteObject",
         [&] {
             twoOnLayers(), select({a, b});
         },
         [&] { deleteObject(*edit); }},
        {"splitObject",
         [&] {
             twoOnLayers(), select({a, b});
         },
         [&] { splitObject(*edit, 25); }},
        {"separateAudioObject",
         [&] {
             TestMovie::tracks = 2;
             a = place(0, 0, 40, L"テスト動画");
             focus(a);
         },
         [&] { separateAudioObject(*edit); }},
        {"removeObjectLeftGap",
         [&] {
             twoOnLayers(), select({b, c});
         },
         [&] { removeObjectLeftGap(*edit); }},
        {"createSection", [&] { twoOnLayers(), focus(b); }, [&] { createSection(*edit, 30); }},
        {"deleteSection", [&] { twoOnLayers(), focus(a); }, [&] { deleteSection(*edit, 20); }},
        {"insertNullFrame", [&] { twoOnLayers(), frameAnswer = 5; }, [&] { insertNullFrame(*edit, 5); }},
        {"changeObjectLength",
         [&] {
             twoOnLayers(), frameAnswer = 20, select({a, b});
         },
         [&] { changeObjectLength(*edit); }},
        {"changeSectionLength", [&] { twoOnLayers(), frameAnswer = 10; }, [&] { changeSectionLength(*edit, a, 1); }},
        {"setGroup",
         [&] {
             twoOnLayers(), select({a, b, c});
         },
         [&] { setGroup(*edit); }},
        {"clearGroup",
         [&] {
             twoOnLayers();
             select({a, b});
             setGroup(*edit);
             scene().undoHistory.steps.clear();
         },
         [&] { clearGroup(*edit); }},
        {"setEnableObject", twoOnLayers,
         [&] {
             setEnableObject(*edit, {a, b}, false);
         }},
        {"setLockObject", twoOnLayers,
         [&] {
             setLockObject(*edit, {a, b}, true);
         }},
        {"adjustTargetLayerRange",
         [&] {
             a = place(0, 0, 40, L"グループ制御");
             b = place(3, 0, 40);
             select({a, b});
         },
         [&] { adjustTargetLayerRange(*edit); }},
        {"cutObject", [&] { twoOnLayers(), select({a}); }, [&] { cutObject(*edit, true); }},
        {"cutObject range",
         [&] {
             twoOnLayers();
             select({a, b, c});
             scene().frameRangeStart = 15;
             scene().frameRangeEnd = 74;
             scene().cursorFrame = 80;
         },
         [&] { cutObject(*edit, true); }},
        {"trimObject",
         [&] {
             twoOnLayers();
             select({a, b});
             scene().frameRangeStart = 15;
             scene().frameRangeEnd = 30;
         },
         [&] { trimObject(*edit); }},
        {"pasteObject at a place",
         [&] {
             twoOnLayers();
             select({a, b});
             copyObject(*edit);
         },
         [&] { pasteObject(*edit, 0, 0); }},
        {"pasteObject at the cursor",
         [&] {
             twoOnLayers();
             select({a, b});
             copyObject(*edit);
         },
         [&] { pasteObject(*edit); }},
        {"duplicateObject",
         [&] {
             twoOnLayers(), select({a, c});
         },
         [&] { duplicateObject(*edit); }},
        {"setMovementSettings", twoOnLayers, [&] { setMovementSettings(*edit, a, outputX(*a), {7.0}); }},
        {"toggleMovementGroup", twoOnLayers,
         [&] {
             auto* group = static_cast<Effect::EffectItemNumberGroup*>(a->effects[1]->items[3]);
             toggleMovementGroup(*edit, a, *group, outputX(*a));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->closeProject();
        frameAnswer = -1;
        c.setUp();
        settle();
        const auto before = fullPicture(scene());
        const size_t stepsBefore = steps();
        c.run();
        const auto after = fullPicture(scene());
        EXPECT_NE(before, after);
        ASSERT_EQ(steps(), stepsBefore + 1);
        undo->undo();
        EXPECT_EQ(fullPicture(scene()), before);
        undo->redo();
        EXPECT_EQ(fullPicture(scene()), after);
    }
}

// Without a target a command leaves no trace: no log line, no scope; only
// clearGroup opens its scope and logs regardless.
TEST_F(EditCommandTest, NoTargetNoLogNoScope)
{
    place(0, 0, 40);
    scene().frameRangeStart = 5;
    scene().frameRangeEnd = 10;
    frameAnswer = 10;
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"deleteObject", [&] { deleteObject(*edit); }},
        {"splitObject", [&] { splitObject(*edit, 10); }},
        {"separateAudioObject", [&] { separateAudioObject(*edit); }},
        {"removeObjectLeftGap", [&] { removeObjectLeftGap(*edit); }},
        {"createSection", [&] { createSection(*edit, 10); }},
        {"deleteSection", [&] { deleteSection(*edit, 10); }},
        {"changeObjectLength", [&] { changeObjectLength(*edit); }},
        {"cutObject", [&] { cutObject(*edit, true); }},
        {"trimObject", [&] { trimObject(*edit); }},
        {"copyObject", [&] { copyObject(*edit); }},
        {"pasteObject", [&] { pasteObject(*edit); }},
        {"duplicateObject", [&] { duplicateObject(*edit); }},
        {"setGroup", [&] { setGroup(*edit); }},
        {"setEnableObject", [&] { setEnableObject(*edit, {}, false); }},
        {"adjustTargetLayerRange", [&] { adjustTargetLayerRange(*edit); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        TestSupport::LogCapture log;
        const int scopesBefore = scopes;
        run();
        EXPECT_EQ(scopes, scopesBefore);
        EXPECT_TRUE(log.lines.empty());
    }
    TestSupport::LogCapture log;
    const int scopesBefore = scopes;
    clearGroup(*edit);
    EXPECT_EQ(scopes, scopesBefore + 1);
    EXPECT_TRUE(log.contains("INFO", "Edit::EditCommand::clearGroup", "clear group object"));
    EXPECT_EQ(steps(), 0u);
}

// The split keeps the values at the cut, drops the mid points at and next to
// it, and gives each side of a group one new group.
TEST_F(EditCommandTest, SplitKeepsValuesDropsNearMidPointsAndRegroups)
{
    const ObjectPtr o = place(0, 0, 100);
    const ObjectPtr partner = place(1, 0, 100);
    Effect::EffectItemNumber& x = outputX(*o);
    setLinear(*o, x);
    {
        Edit::UpdateSection section(*edit);
        for (int32_t m : {20, 49, 50, 70}) o->addMidPoint(m);
    }
    ASSERT_EQ(o->midPoints, (std::vector<int32_t>{20, 49, 50, 70}));
    const double keys[] = {0, 20, 49, 50, 70, 100};
    for (int i = 0; i < 6; ++i) x.setValue(keys[i], i);
    select({o, partner});
    setGroup(*edit);
    const std::shared_ptr<Edit::Group> former = o->group;
    focus(o);
    scene().addSelection(o);
    scene().addSelection(partner);

    TestSupport::LogCapture log;
    splitObject(*edit, 50);
    EXPECT_TRUE(log.contains("INFO", "Edit::EditCommand::splitObject", "split object num=2 frame=50"));
    ASSERT_EQ(places(), (std::vector<std::string>{"0:0..49", "0:50..100", "1:0..49", "1:50..100"}));
    const ObjectPtr left = scene().getLayer(0).objects[0];
    const ObjectPtr right = scene().getLayer(0).objects[1];
    EXPECT_EQ(left->midPoints, (std::vector<int32_t>{20}));
    EXPECT_EQ(right->midPoints, (std::vector<int32_t>{20}));
    EXPECT_EQ(outputX(*left).values, (std::vector<int32_t>{0, 2000, 4900}));
    EXPECT_EQ(outputX(*right).values, (std::vector<int32_t>{5000, 7000, 10000}));
    EXPECT_EQ(scene().focusObject, right);
    EXPECT_TRUE(scene().selection.objects.empty());

    const ObjectPtr otherLeft = scene().getLayer(1).objects[0];
    const ObjectPtr otherRight = scene().getLayer(1).objects[1];
    ASSERT_TRUE(left->group && right->group);
    EXPECT_EQ(left->group, otherLeft->group);
    EXPECT_EQ(right->group, otherRight->group);
    EXPECT_NE(left->group, right->group);
    EXPECT_NE(left->group, former);

    // At the start nothing splits; at the end the right piece has one frame.
    focus(left);
    splitObject(*edit, 0);
    EXPECT_EQ(scene().getLayer(0).objects[0], left);
    splitObject(*edit, 49);
    EXPECT_EQ(places()[0], "0:0..48");
    EXPECT_EQ(places()[1], "0:49..49");
}

// Sources hear of the split (code 3) on both pieces.
TEST_F(EditCommandTest, SplitTellsBothSources)
{
    focus(place(0, 0, 30, L"テスト動画"));
    splitObject(*edit, 10);
    EXPECT_EQ(TestMovie::notices, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 0}}));
}

TEST_F(EditCommandTest, CreateObjectFindsTheFirstFreePlace)
{
    place(0, 10, 29);
    place(0, 60, 99);
    struct Case {
        int32_t frame;
        const char* placed;
    } cases[] = {
        {15, "0:30..59"},     // inside an object: after it, cut before the next
        {0, "0:0..9"},        // before an object: ends one frame before it
        {100, "0:100..180"},  // free: the default 80 frames of 100 % zoom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        createObject(*edit, L"図形", 0, c.frame);
        const ObjectPtr created = scene().focusObject;
        ASSERT_TRUE(created);
        EXPECT_EQ("0:" + std::to_string(created->start) + ".." + std::to_string(created->end), c.placed);
    }
    scene().zoom.set(20000);
    createObject(*edit, L"図形", 3, 0);
    EXPECT_EQ(scene().focusObject->end, 40);
    // Past the layer limit nothing is made (nor a million empty layers).
    createObject(*edit, L"図形", Edit::LayerObjectManager::layerLimit, 0);
    EXPECT_LT(scene().layerCount(), 10);
    // An unknown effect leaves nothing behind.
    EXPECT_ANY_THROW(createObject(*edit, L"無い効果", 4, 0));
    EXPECT_TRUE(scene().getLayer(4).objects.empty());
}

TEST_F(EditCommandTest, MenuCreateObjectRunsTheCommand)
{
    Effect::RegistryHooks::menuCommands().createObject(L"図形", 2, 7);
    ASSERT_TRUE(scene().focusObject);
    EXPECT_EQ(scene().focusObject->layer, 2);
    EXPECT_EQ(scene().focusObject->start, 7);
}

// The block moves right past each object it meets, never to another layer;
// the frames between buffered objects of one layer count as occupied.
TEST_F(EditCommandTest, PasteMovesRightOnly)
{
    const ObjectPtr first = place(0, 0, 9);
    const ObjectPtr second = place(0, 30, 39);
    select({first, second});
    copyObject(*edit);
    place(2, 45, 50);
    place(2, 72, 75);
    pasteObject(*edit, 2, 40);
    // 40: meets 45..50; 51: the gap 61..80 meets 72..75; 76 fits.
    EXPECT_EQ(places(),
              (std::vector<std::string>{"0:0..9", "0:30..39", "2:45..50", "2:72..75", "2:76..85", "2:106..115"}));
}

TEST_F(EditCommandTest, PasteAtTheCursorOrUnderTheMouse)
{
    const ObjectPtr o = place(0, 10, 19);
    focus(o);
    copyObject(*edit);
    // The cursor inside the buffered span: the buffered frames, on the first
    // free layer.
    scene().cursorFrame = 15;
    pasteObject(*edit);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:10..19", "1:10..19"}));
    // Outside it: at the cursor.
    scene().cursorFrame = 200;
    place(0, 300, 400);
    pasteObject(*edit);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:10..19", "0:200..209", "0:300..400", "1:10..19"}));
    // Under the mouse: layer and frame from the timeline's area.
    edit->panelHooks.timelineArea = [](Edit::TimelineArea& area) {
        area = {100, 50, 500, 300, 100 + 30, 50 + 3 * 20 + 5, 20};
        return true;
    };
    scene().displayLayer = 1;
    scene().displayFrame = 500;
    pasteObject(*edit);
    EXPECT_EQ(places().back(), "4:530..539");
}

TEST_F(EditCommandTest, DuplicateTakesTheFirstFreeLayer)
{
    const ObjectPtr a = place(0, 0, 9);
    const ObjectPtr b = place(0, 30, 39);
    place(1, 20, 25);  // in the gap between a and b
    select({a, b});
    duplicateObject(*edit);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:0..9", "0:30..39", "1:20..25", "2:0..9", "2:30..39"}));
    EXPECT_TRUE(edit->getCopyBuffer().empty());
}

// Grouped copies pasted twice give two new groups.
TEST_F(EditCommandTest, PastedGroupsAreNewPerPaste)
{
    const ObjectPtr a = place(0, 0, 9);
    const ObjectPtr b = place(1, 0, 9);
    select({a, b});
    setGroup(*edit);
    copyObject(*edit);
    pasteObject(*edit, 5, 100);
    pasteObject(*edit, 5, 200);
    const auto& layer5 = scene().getLayer(5).objects;
    const auto& layer6 = scene().getLayer(6).objects;
    ASSERT_EQ(layer5.size(), 2u);
    ASSERT_EQ(layer6.size(), 2u);
    EXPECT_EQ(layer5[0]->group, layer6[0]->group);
    EXPECT_EQ(layer5[1]->group, layer6[1]->group);
    EXPECT_NE(layer5[0]->group, layer5[1]->group);
    EXPECT_NE(layer5[0]->group, a->group);
    EXPECT_EQ(a->group->members.size(), 2u);
    // The buffer lives with the project.
    edit->closeProject();
    EXPECT_TRUE(edit->getCopyBuffer().empty());
}

TEST_F(EditCommandTest, TrimMovesTheKeptPartBack)
{
    const ObjectPtr o = place(0, 10, 50);
    const ObjectPtr inside = place(1, 22, 25);
    select({o, inside});
    scene().frameRangeStart = 20;
    scene().frameRangeEnd = 30;
    trimObject(*edit);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:10..20", "1:22..25"}));
    ASSERT_EQ(edit->getCopyBuffer().size(), 2);
    EXPECT_EQ(edit->getCopyBuffer().objects[0]->start, 10);
    EXPECT_EQ(edit->getCopyBuffer().objects[1]->start, 31);
    EXPECT_EQ(scene().frameRangeStart, -1);
}

// One end of the range inside an object splits it the same way for a cut
// and a trim, which keep opposite sides; the focus follows the kept piece.
TEST_F(EditCommandTest, CutAndTrimKeepOppositeSidesOfOneRangeEnd)
{
    struct Case {
        int32_t rs, re;
        bool trim;
        const char* kept;
        int32_t cutStart, focusStart;
    };
    const Case cases[] = {
        {30, 60, false, "0:10..29", 30, 10},
        {30, 60, true, "0:10..30", 10, 10},
        {0, 29, false, "0:30..50", 10, 30},
        {0, 29, true, "0:10..29", 30, 10},
    };
    const ObjectPtr o = place(0, 10, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rs << ".." << c.re << (c.trim ? " trim" : " cut"));
        focus(o);
        scene().frameRangeStart = c.rs;
        scene().frameRangeEnd = c.re;
        c.trim ? trimObject(*edit) : cutObject(*edit, false);
        EXPECT_EQ(places(), std::vector<std::string>{c.kept});
        ASSERT_EQ(edit->getCopyBuffer().size(), 1);
        EXPECT_EQ(edit->getCopyBuffer().objects[0]->start, c.cutStart);
        ASSERT_TRUE(scene().focusObject);
        EXPECT_EQ(scene().focusObject->start, c.focusStart);
        undo->undo();
        ASSERT_EQ(places(), std::vector<std::string>{"0:10..50"});
    }
}

// A gap-closing range cut moves the later objects of the same layers and the
// cursor; a paste then brings back what was cut.
TEST_F(EditCommandTest, RangeCutClosesGapsAndMovesTheCursor)
{
    const ObjectPtr a = place(0, 0, 99);
    place(0, 120, 140);
    const ObjectPtr c = place(1, 50, 60);
    place(2, 45, 47);
    select({a, c});
    scene().frameRangeStart = 40;
    scene().frameRangeEnd = 49;
    scene().cursorFrame = 100;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int owner = 0;
    events.selectedRangeChanged.add(&owner, [&](int32_t a, int32_t b) { ranges.emplace_back(a, b); });
    TestSupport::LogCapture log;
    cutObject(*edit, true);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{-1, -1}}));
    events.selectedRangeChanged.removeOwner(&owner);
    EXPECT_TRUE(log.contains("INFO", "Edit::EditCommand::cutObject", "cut range object num=2"));
    EXPECT_EQ(places(), (std::vector<std::string>{"0:0..39", "0:40..89", "0:110..130", "1:50..60", "2:45..47"}));
    EXPECT_EQ(scene().cursorFrame, 90);
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(scene().frameRangeEnd, -1);
    ASSERT_EQ(edit->getCopyBuffer().size(), 1);
    EXPECT_EQ(edit->getCopyBuffer().objects[0]->start, 40);

    scene().clearSelection();
    scene().cursorFrame = 45;
    pasteObject(*edit);
    EXPECT_EQ(places(),
              (std::vector<std::string>{"0:0..39", "0:40..89", "0:110..130", "1:40..49", "1:50..60", "2:45..47"}));
}

TEST_F(EditCommandTest, CutWholeObjectsWithAndWithoutGaps)
{
    const ObjectPtr a = place(0, 10, 19);
    place(0, 30, 39);
    focus(a);
    cutObject(*edit, false);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:30..39"}));
    undo->undo();
    focus(a);
    cutObject(*edit, true);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:20..29"}));
    pasteObject(*edit, 0, 0);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:0..9", "0:20..29"}));
}

TEST_F(EditCommandTest, RemoveLeftGap)
{
    const ObjectPtr first = place(0, 10, 19);
    const ObjectPtr second = place(0, 20, 29);
    place(0, 50, 59);
    place(1, 100, 110);
    focus(second);
    removeObjectLeftGap(*edit);
    EXPECT_EQ(steps(), 0u);  // directly behind another: nothing moves
    focus(first);
    removeObjectLeftGap(*edit);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:0..9", "0:10..19", "0:40..49", "1:100..110"}));
}

// Three sound tracks give three sound copies below, each told its track;
// the movie keeps the picture only.
TEST_F(EditCommandTest, SeparateAudioMakesOneCopyPerTrack)
{
    TestMovie::tracks = 3;
    const ObjectPtr movie = place(0, 0, 50, L"テスト動画");
    place(1, 10, 20);
    focus(movie);
    ASSERT_TRUE(canSeparateAudioObject(*edit));
    separateAudioObject(*edit);
    EXPECT_EQ(TestMovie::notices, (std::vector<std::pair<int32_t, int32_t>>{{6, 0}, {6, 1}, {6, 2}}));
    EXPECT_EQ(stackNames(*movie), (std::vector<std::wstring>{L"テスト動画", L"標準描画"}));
    for (int32_t layer : {2, 3, 4}) {
        ASSERT_EQ(scene().getLayer(layer).objects.size(), 1u) << layer;
        EXPECT_EQ(stackNames(*scene().getLayer(layer).objects[0]),
                  (std::vector<std::wstring>{L"テスト動画", L"音声再生"}));
    }
    TestMovie::tracks = 0;
    EXPECT_FALSE(canSeparateAudioObject(*edit));
}

TEST_F(EditCommandTest, ObjectLengths)
{
    const ObjectPtr o = place(0, 0, 40);
    place(0, 200, 210);
    {
        Edit::UpdateSection section(*edit);
        o->addMidPoint(10);
        o->addMidPoint(20);
    }
    focus(o);
    frameAnswer = 81;
    changeObjectLength(*edit);
    EXPECT_EQ(shownFrames, 41);
    EXPECT_EQ(o->end, 80);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{20, 40}));
    // Never into the next object.
    frameAnswer = 500;
    changeObjectLength(*edit);
    EXPECT_EQ(o->end, 199);
    // Never below the last mid point + 2 frames.
    frameAnswer = 1;
    changeObjectLength(*edit);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(o->end, 3);
    // Cancelled: nothing.
    frameAnswer = -1;
    const size_t before = steps();
    changeObjectLength(*edit);
    EXPECT_EQ(steps(), before);
}

// Where keeping the mid points would push the end into the next object, the
// object stays as it was.
TEST_F(EditCommandTest, ObjectLengthNeverOverlapsThroughItsMidPoints)
{
    // 100000005 reads in single precision as 100000008.
    const ObjectPtr o = place(0, 0, 100000006);
    place(0, 100000008, 100000010);
    o->midPoints = {100000005};
    Effect::EffectItemNumber& x = outputX(*o);
    x.resizeValues(3);
    focus(o);
    frameAnswer = 100000008;
    changeObjectLength(*edit);
    EXPECT_EQ(o->end, 100000006);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{100000005}));
}

TEST_F(EditCommandTest, SectionLengthsAndKeys)
{
    const ObjectPtr o = place(0, 0, 40);
    const ObjectPtr next = place(0, 60, 70);
    // A section without mid points shows end - start; confirmed, nothing.
    frameAnswer = 40;
    changeSectionLength(*edit, o, 0);
    EXPECT_EQ(shownFrames, 40);
    EXPECT_EQ(steps(), 0u);
    {
        Edit::UpdateSection section(*edit);
        o->addMidPoint(10);
    }
    frameAnswer = 20;
    changeSectionLength(*edit, o, 0);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{20}));
    EXPECT_EQ(o->end, 50);
    frameAnswer = 100;
    changeSectionLength(*edit, o, 1);
    EXPECT_EQ(o->end, 59);  // stops before the next object
    // One-frame sections: the key goes into the next section spanning two.
    const ObjectPtr tight = place(1, 0, 10);
    {
        Edit::UpdateSection section(*edit);
        tight->addMidPoint(1);
    }
    createSection(*edit, tight, 0);
    EXPECT_EQ(tight->midPoints, (std::vector<int32_t>{1, 2}));
    // The cursor one frame past a mid point removes nothing.
    focus(tight);
    deleteSection(*edit, 3);
    EXPECT_EQ(tight->midPoints, (std::vector<int32_t>{1, 2}));
    deleteSection(*edit, 2);
    EXPECT_EQ(tight->midPoints, (std::vector<int32_t>{1}));
    (void)next;
}

TEST_F(EditCommandTest, InsertNullFrameMovesWhatStartsAtOrAfter)
{
    place(0, 0, 9);
    place(0, 20, 29);
    place(3, 5, 30);
    frameAnswer = 0;
    insertNullFrame(*edit, 0);
    EXPECT_EQ(steps(), 0u);
    frameAnswer = 7;
    insertNullFrame(*edit, 0);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:7..16", "0:27..36", "3:12..37"}));
    insertNullFrame(*edit, 20);
    EXPECT_EQ(places(), (std::vector<std::string>{"0:7..16", "0:34..43", "3:12..37"}));
    EXPECT_EQ(titles.back(), L"空のフレームを挿入");
}

TEST_F(EditCommandTest, CursorMovesBetweenKeys)
{
    const ObjectPtr o = place(0, 10, 40);
    place(1, 0, 100);
    {
        Edit::UpdateSection section(*edit);
        o->addMidPoint(20);
    }
    focus(o);
    struct Case {
        int32_t from;
        bool next;
        int32_t to;
    } cases[] = {
        {0, true, 10},   {10, true, 20},  {20, true, 40},  {40, true, 40},  {60, false, 40},
        {40, false, 20}, {25, false, 20}, {20, false, 10}, {10, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        scene().cursorFrame = c.from;
        c.next ? moveNextSection(*edit) : movePreviousSection(*edit);
        EXPECT_EQ(scene().cursorFrame, c.to);
    }
    frameAnswer = 77;
    showMoveFrameDialog(*edit);
    EXPECT_EQ(scene().cursorFrame, 77);
}

TEST_F(EditCommandTest, EnableAndLockOfFilterAndSourceObjects)
{
    const ObjectPtr source = place(0, 0, 10);
    const ObjectPtr filter = place(1, 0, 10, L"ぼかし");
    {
        Edit::UpdateSection section(*edit);
        filter->setEffectByName(L"ぼかし");
    }
    ASSERT_EQ(filter->effects.size(), 2u);
    setEnableObject(*edit, {source, filter}, false);
    EXPECT_TRUE(source->effects[0]->disable);
    EXPECT_FALSE(source->effects[1]->disable);
    EXPECT_TRUE(filter->effects[0]->disable && filter->effects[1]->disable);
    setLockObject(*edit, {source}, true);
    EXPECT_TRUE(source->effects[0]->lock && source->effects[1]->lock);

    // Ctrl-click on an unselected object switches only it; on a selected one
    // every selected object.
    const ObjectPtr other = place(2, 0, 10);
    select({source, filter});
    Platform::Ui::setHeadlessKeyState(Platform::Ui::KeyControl);
    toggleEnableObject(*edit, other, false);
    EXPECT_TRUE(other->effects[0]->disable);
    EXPECT_TRUE(source->effects[0]->disable);
    toggleEnableObject(*edit, source, true);
    EXPECT_FALSE(source->effects[0]->disable);
    EXPECT_FALSE(filter->effects[1]->disable);
    Platform::Ui::setHeadlessKeyState(0);
    toggleLockObject(*edit, filter, true);
    EXPECT_TRUE(filter->effects[0]->lock);
    EXPECT_FALSE(other->effects[0]->lock);
}

TEST_F(EditCommandTest, GroupsAndTheirMenus)
{
    const ObjectPtr a = place(0, 0, 10);
    const ObjectPtr b = place(1, 0, 10);
    select({a});
    setGroup(*edit);
    EXPECT_FALSE(a->group);
    MenuEntryList menu;
    insertObjectGroupMenu(*edit, menu);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_TRUE(menu[0].greyed);
    EXPECT_TRUE(menu[1].greyed);
    select({a, b});
    menu.clear();
    insertObjectGroupMenu(*edit, menu);
    EXPECT_FALSE(menu[0].greyed);
    menu[0].command();
    ASSERT_TRUE(a->group);
    EXPECT_EQ(a->group, b->group);

    menu.clear();
    insertObjectEditMenu(*edit, menu);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[2].label, L"貼り付け");
    EXPECT_TRUE(menu[2].greyed);
    menu[1].command();  // copy
    menu.clear();
    insertObjectEditMenu(*edit, menu);
    EXPECT_FALSE(menu[2].greyed);
}

TEST_F(EditCommandTest, MovementGroupTakesTheClickedMovement)
{
    const ObjectPtr o = place(0, 0, 40);
    {
        Edit::UpdateSection section(*edit);
        o->addMidPoint(20);
    }
    auto& output = *o->effects[1];
    auto* group = static_cast<Effect::EffectItemNumberGroup*>(output.items[3]);
    ASSERT_EQ(group->members.size(), 3u);
    Effect::EffectItemNumber& x = *group->members[0];
    setLinear(*o, x);
    x.movementParams = {3.0};
    group->grouped = false;
    toggleMovementGroup(*edit, o, *group, x);
    EXPECT_TRUE(group->grouped);
    for (Effect::EffectItemNumber* member : group->members) {
        EXPECT_EQ(member->movement, x.movement);
        EXPECT_EQ(member->values.size(), 3u);
    }
    // Grouped movements take the parameters together.
    setMovementSettings(*edit, o, *group->members[1], {9.0});
    EXPECT_EQ(x.movementParams, std::vector<double>{9.0});
    toggleMovementGroup(*edit, o, *group, x);
    EXPECT_FALSE(group->grouped);
}

TEST_F(EditCommandTest, SceneMenuGreysWhatTheFirstSceneCannotDo)
{
    std::vector<std::wstring> asked;
    edit->dialogHooks.inputString = [&](const std::wstring& title, std::wstring&) {
        asked.push_back(title);
        return false;
    };
    MenuEntryList menu;
    insertSceneMenu(*edit, *edit->getCurrentScene(), menu);
    ASSERT_EQ(menu.size(), 6u);
    const std::vector<std::wstring> labels = {L"シーンを新規作成", L"シーンを削除", L"シーンを複製", L"",
                                              L"シーン名を変更",   L"シーンの設定"};
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(menu[i].label, labels[i]) << i;
    EXPECT_FALSE(menu[0].greyed);
    EXPECT_TRUE(menu[1].greyed);  // scene 0 is never deleted or duplicated
    EXPECT_TRUE(menu[2].greyed);
    EXPECT_FALSE(menu[3].command);  // the separator
    menu[4].command();
    EXPECT_EQ(asked, std::vector<std::wstring>{L"シーン名を変更"});
}

TEST_F(EditCommandTest, AdjustTargetLayerRange)
{
    const ObjectPtr control = place(2, 0, 40, L"グループ制御");
    const ObjectPtr image = place(5, 0, 40);
    select({control, image});
    MenuEntryList menu;
    insertObjectGroupMenu(*edit, menu);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[2].label, L"対象レイヤー範囲を調整");
    menu[2].command();
    auto* range = dynamic_cast<Effect::EffectItemInteger*>(&control->effects[0]->getLayerRange());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->value, 3);
    ASSERT_EQ(scene().getLayer(2).ranges.size(), 1u);
    EXPECT_EQ(scene().getLayer(2).ranges[0].layers, 3);
}

// A control whose effect cannot be made: setting it in place of a layer
// control clears the list first, so the edit throws half-way.
class UnmakableControl : public Effect::EffectBase {
public:
    static constexpr const char* typeName = "EditTest::UnmakableControl";
    UnmakableControl() : EffectBase(L"作れない制御", kindControl, 3) {}
    std::shared_ptr<EffectBase> create() override { throw std::runtime_error("cannot make"); }
};

TEST_F(EditCommandTest, AThrowingEffectChangeStillRebuildsTheLayerRanges)
{
    effects->registerEffect<UnmakableControl>();
    const ObjectPtr control = place(2, 0, 40, L"時間制御(オブジェクト)");
    place(5, 0, 40);
    ASSERT_EQ(scene().getLayer(2).ranges.size(), 1u);
    EXPECT_THROW(setEffect(*edit, L"作れない制御", control, nullptr, false), std::exception);
    EXPECT_FALSE(control->actsOnLayersBelow);
    EXPECT_TRUE(scene().getLayer(2).ranges.empty());
}

TEST_F(EditCommandTest, EnablingTests)
{
    const ObjectPtr o = place(0, 10, 20);
    {
        Edit::UpdateSection section(*edit);
        o->addMidPoint(15);
    }
    focus(o);
    struct Case {
        int32_t cursor;
        bool split, add, remove;
    } cases[] = {
        {10, false, false, true}, {12, true, true, false},   {15, true, false, true},
        {20, true, false, false}, {25, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        scene().cursorFrame = c.cursor;
        EXPECT_EQ(canSplitObject(*edit), c.split);
        EXPECT_EQ(canCreateSection(*edit), c.add);
        EXPECT_EQ(canDeleteSection(*edit), c.remove);
    }
}

TEST_F(EditCommandTest, ViewSwitchesReachTheRenderer)
{
    std::vector<std::pair<Edit::ViewSwitch, bool>> set;
    edit->panelHooks.setViewSwitch = [&](Edit::ViewSwitch which, bool on) { set.emplace_back(which, on); };
    TestSupport::LogCapture log;
    setGridXY(*edit, true);
    setCameraGrid(*edit, false);
    setCameraFreeView(*edit, true);
    setVisibleClippingObjectView(*edit, true);
    using V = Edit::ViewSwitch;
    EXPECT_EQ(
        set,
        (std::vector<std::pair<V, bool>>{
            {V::gridXY, true}, {V::cameraGrid, false}, {V::cameraFreeView, true}, {V::visibleClippingObject, true}}));
    EXPECT_TRUE(log.contains("INFO", "Edit::EditCommand::setGridXY", "set xy grid enable=1"));
    EXPECT_EQ(scopes, 4);
}

}  // namespace
}  // namespace EditTest

namespace EditTest {
namespace {

// The movement menu's value dialog edits the first parameter, titled with
// the movement's name; Cancel and a missing dialog change nothing.
TEST_F(CommandFixture, MovementValueDialog)
{
    const ObjectPtr o = place(0, 0, 40);
    Effect::EffectItemNumber& x = outputX(*o);
    x.setMovement(effects->findMovement(L"ランダム移動").getMovement());
    Edit::EditCommand::showMovementValueDialog(*edit, o, x);
    EXPECT_EQ(steps(), 0u);
    std::wstring title, label;
    double shown = 0;
    bool accept = false;
    edit->dialogHooks.inputNumber = [&](const std::wstring& t, const std::wstring& l, double, double, double& v) {
        title = t;
        label = l;
        shown = v;
        v = 42;
        return accept;
    };
    Edit::EditCommand::showMovementValueDialog(*edit, o, x);
    EXPECT_EQ(title, L"ランダム移動");
    EXPECT_EQ(label, L"設定値");
    EXPECT_EQ(shown, 15.0);
    EXPECT_EQ(steps(), 0u);
    accept = true;
    Edit::EditCommand::showMovementValueDialog(*edit, o, x);
    EXPECT_EQ(x.getMovementParams(), std::vector<double>{42.0});
    EXPECT_EQ(steps(), 1u);
}

}  // namespace
}  // namespace EditTest
