// The script functions that read values and compute, called from scripts
// run on both real engines through tiny objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectService.h"
#include "effect/Movements.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "output/OutputService.h"
#include "render/AnchorEvent.h"
#include "render/AnchorList.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"
#include "script/ScriptEffects.h"
#include "tests/effect/RegistryFixture.h"
#include "tests/script/ScriptResults.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Effect;

class Source : public EffectBase {
public:
    explicit Source(uint8_t media = mediaVideo) : EffectBase(L"source", kindInput, media) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

// Places the object at x + slope × frame with the given scales.
class Output : public EffectBase {
public:
    Output() : EffectBase(L"output", kindOutput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override
    {
        view.x += x + slope * static_cast<float>(ctx.frame);
        view.sx = sx;
        view.sy = sy;
        view.sz = sz;
    }
    float x = 0, slope = 0, sx = 1, sy = 1, sz = 1;
};

class Filter : public EffectBase {
public:
    Filter() : EffectBase(L"filter", kindFilter, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

using ScriptTest::Case;
using ScriptTest::joinResults;
using ScriptTest::listText;

class ScriptApiTest : public RegistryTest::RegistryFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        engine = service.findScriptPlugin(std::string(GetParam()));
        ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<ScriptEffectEngine>(service.findScriptPlugin(key));
        });
        ScriptMovement::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<MovementScriptEngine>(service.findScriptPlugin(key));
        });

        // The script's object: frames 0..20 with a mid point at 10, seen at frame 5.
        self = scene.createObject(0, 0, 20);
        self->midPoints = {10};
        self->effects = {std::make_shared<Source>(), output};
        other = scene.createObject(1, 2, 30);
        otherOutput->x = 7;
        other->effects = {std::make_shared<Source>(), otherOutput};
        scene.ensureLayer(2);
        scene.createObject(2, 0, 30)->effects = {std::make_shared<Source>(), std::make_shared<Output>()};
        scene.findLayer(2)->layer->hide = true;
        scene.createObject(3, 50, 60)->effects = {std::make_shared<Source>(), std::make_shared<Output>()};
        filterObject = scene.createObject(4, 0, 30);
        filterObject->effects = {std::make_shared<Filter>()};
        auto disabled = std::make_shared<Source>();
        disabled->disable = true;
        scene.createObject(5, 0, 30)->effects = {disabled, std::make_shared<Output>()};
        scene.createObject(6, 0, 30)->effects = {std::make_shared<Source>(EffectBase::mediaAudio)};
        scene.updateLayers();
        // Ten frames a second keeps the test times exact.
        scene.videoRate = 10;

        ctx.scene = &scene;
        ctx.layer = 2;
        ctx.individualIndex = 3;
        ctx.frame = 10;
        ctx.time = 10;
        place(self, 5);
    }
    void TearDown() override
    {
        ScriptMovement::setEngineFinder({});
        ScriptEffect::setEngineFinder({});
        ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
    }

    void place(const std::shared_ptr<Edit::Object>& object, int32_t frame)
    {
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(object);
        ctx.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
    }

    std::shared_ptr<ScriptEffect> filter(const std::string& script)
    {
        auto effect = ScriptEffect::construct(scriptFilterClass.className, L"Probe");
        const std::string header = "--script:" + std::string(GetParam()) + "\n";
        effect->setScript({L"Probe", header + script}, L"/scripts/here", L"", nullptr, nullptr);
        return effect;
    }

    std::string text(const char* name) { return ScriptTest::globalText(*engine, name); }

    // The results of an expression in an effect run, or "error: " and the
    // warning that the failed run logged.
    std::string results(const std::string& expression, const std::shared_ptr<ScriptEffect>& effect = nullptr)
    {
        const auto run = effect ? effect : filter("");
        run->setScriptText({L"Probe", "--script:" + std::string(GetParam()) + "\n" + joinResults + "out = join(" +
                                          expression + ")\n"});
        TestSupport::LogCapture log;
        run->filterVideo(ctx, nullptr);
        logged.insert(logged.end(), log.lines.begin(), log.lines.end());
        for (const auto& line : log.lines)
            if (line.type == "WARN") return "error: " + line.text;
        return listText(text("out"));
    }

    void expectCases(const std::vector<Case>& cases, const std::shared_ptr<ScriptEffect>& effect = nullptr)
    {
        for (const Case& c : cases) ScriptTest::expectResult(results(c.expression, effect), c);
    }

    size_t loggedCount(const std::string& type, const std::string& place, const std::string& text) const
    {
        return static_cast<size_t>(std::count_if(logged.begin(), logged.end(), [&](const auto& l) {
            return l.type == type && l.place == place && l.text == text;
        }));
    }

    EffectService effects;
    Plugin::ScriptService service;
    std::vector<TestSupport::LogCapture::Line> logged;
    std::shared_ptr<Plugin::ScriptPlugin> engine;
    Edit::Scene scene{1, 0};
    std::shared_ptr<Output> output = std::make_shared<Output>();
    std::shared_ptr<Output> otherOutput = std::make_shared<Output>();
    std::shared_ptr<Edit::Object> self, other, filterObject;
    Render::ObjectContext ctx;
};

TEST_P(ScriptApiTest, HelpersGiveTheirResults)
{
    // The object stands on layer index 2 as individual object 3 at frame 10.
    place(self, 10);
    // Lua writes numbers with 14 significant digits.
    const float angle = 30 * 0.017453292f;
    char rotated[64];
    char* end =
        std::to_chars(rotated, rotated + 30, static_cast<double>(std::cos(angle)), std::chars_format::general, 14).ptr;
    *end++ = ',';
    *std::to_chars(end, rotated + 63, static_cast<double>(std::sin(angle)), std::chars_format::general, 14).ptr = 0;
    const std::string rotatedText = std::string(rotated) + ",0,0,0,0,0,0";
    expectCases({
        {"OR(-1, 0), AND(0xF0F0, 0xFF00), XOR(5, 3)", "4294967295,61440,6"},
        {"SHIFT(1, 31), SHIFT(1, 33), SHIFT(-8, -1), SHIFT(0x100000001, 0)", "-2147483648,2,-4,1"},
        {"RGB(300, -5, 128)", "16711808"},
        {"RGB(16711808)", "255,0,128"},
        {"HSV(0xFF0000)", "0,100,100"},
        {"HSV(120, 100, 100)", "65280"},
        // Two colours at the object's progress: frame 10 of 21 frames.
        {"RGB(0, 0, 0, 210, 21, 105)", std::to_string((100 << 16) | (10 << 8) | 50).c_str()},
        {"rotation(1, 0, 0, 1, -1, 0, 0, -1, 2, 0)", "2,0,0,2,-2,0,0,-2"},
        {"rotation(1, 0, 0, 0, 0, 0, 0, 0, 1, 30)", rotatedText.c_str()},
        {"rotation(1, 2, 3, 4, 5, 6, 7, 8, 9)", ""},
        {"obj.interpolation(0.5, 0, 0, 10, 10)", "5"},
        {"obj.interpolation(0.3, 3, 3, 3, 3), obj.interpolation(1.7, 3, 3, 3, 3)", "3,3"},
        {"obj.interpolation(0.7, 0, 0, 4, 4, 4, 4, 9, 9)", "4,4"},
        {"obj.interpolation(0.5, 0, 0, 0, 0, 0, 0, 2, 4, 6, 2, 4, 6)", "1,2,3"},
        {"obj.getinfo('image_max')", "16384,16384"},
        {"obj.getinfo('version')", "2001800"},
        {"obj.getinfo('script_path')", "/scripts/here/"},
        {"obj.getinfo('saving')", "false"},
        {"obj.getinfo('clock') > 0, obj.getinfo('script_time') >= 0", "true,true"},
        {"obj.getinfo('nope')", "error: invalid get info name"},
        {"obj.filter()", "error: unsupported"},
        {"obj.getpoint(0)", "error: not movement script."},
        {"obj.getvalue('scenechange')", "0"},
    });
}

TEST_P(ScriptApiTest, RandomNumbersFollowTheObjectAndTheSeed)
{
    place(self, 10);
    // Seed 2 * 1913 ^ 3 * 757 at frame 10; seed 5 at frame 7; seed 1585 at frame 10.
    expectCases({
        {"obj.rand(1, 100), rand(1, 100), obj.rand(100, 1)", "28,28,28"},
        {"obj.rand(5, 5)", "5"},
        {"obj.rand(1, 100, -5, 7)", "81"},
        {"obj.rand(1, 100, 4)", "99"},
        {"obj.rand(1, 100) == obj.rand(1, 100), obj.rand1() == rand1()", "true,true"},
        {"obj.rand('a', 2)", "error: bad argument #1"},
        // Bounds as luaL_checkinteger reads them: cut toward 0, from text,
        // and the lowest integer for NaN and what lies out of range.
        {"obj.rand(1.9, 100.9), obj.rand(-0.9, 99.9), obj.rand('1', '100'), rand(1, 100, nil, nil)", "28,27,28,28"},
        {"obj.rand(0/0, 1) == obj.rand(-2^63, 1), obj.rand(1e300, 1) == obj.rand(-1/0, 1)", "true,true"},
        // Errors name the call and its line as the script wrote them.
        {"(function() local x = obj.rand(nil, 2) return x end)()",
         "error: :3: bad argument #1 to 'rand' (number expected, got nil)"},
        {"(function() local r = obj.rand local x = r(1, {}) return x end)()",
         "error: :3: bad argument #2 to 'r' (number expected, got table)"},
    });
    // A negative seed is the same in every object; a positive one is not.
    const std::string here = results("obj.rand(0, 1000000000, -9), obj.rand(0, 1000000000, 9)");
    ctx.layer = 7;
    ctx.individualIndex = 0;
    const std::string there = results("obj.rand(0, 1000000000, -9), obj.rand(0, 1000000000, 9)");
    EXPECT_EQ(here.substr(0, here.find(',')), there.substr(0, there.find(',')));
    EXPECT_NE(here.substr(here.find(',')), there.substr(there.find(',')));
}

TEST_P(ScriptApiTest, LayerTargetsNeedAShownEnabledVideoSource)
{
    expectCases({
        {"obj.getvalue('layer2'), obj.getvalue('layer  2'), obj.getvalue('layer2  ')", "true,true,true"},
        // Hidden, empty at the frame, a filter object, a disabled source, sound only.
        {"obj.getvalue('layer3'), obj.getvalue('layer4'), obj.getvalue('layer5')", "false,false,false"},
        {"obj.getvalue('layer6'), obj.getvalue('layer7'), obj.getvalue('layer99')", "false,false,false"},
        // A value name of a failing layer gives no value (nil when not last).
        {"obj.getvalue('layer0.x'), obj.getvalue('layer0'), obj.getvalue('layer0.x')", "nil,false"},
        {"obj.getvalue('layer2.x'), obj.getvalue('layer2.time'), obj.getvalue('layer3.x')", "7,0.3"},
        {"obj.getvalue('layer2.nope')", "error: invalid get value target"},
    });
    EXPECT_EQ(loggedCount("SCRIPT", "Probe", "invalid layer parameter"), 0u);
    expectCases({{"obj.getvalue('layerx'), obj.getvalue('layer'), obj.getvalue('layer 99999999999')", "nil,nil"}});
    EXPECT_EQ(loggedCount("SCRIPT", "Probe", "invalid layer parameter"), 3u);
}

TEST_P(ScriptApiTest, ViewValuesComeFromTheOutputAtTheEvaluatedFrame)
{
    output->slope = 2;
    // Frame 5; 1.5 s is frame 15; from section 1 (frame 10), from the end
    // (frame 20), past the last section (the end); fractional frames round down.
    expectCases({
        {"obj.getvalue('x'), obj.getvalue('x', 1.5), obj.getvalue('x', 0.25, 1), obj.getvalue('x', -0.25, -1)",
         "10,30,24,34"},
        {"obj.getvalue('x', 0, 5), obj.getvalue('time'), obj.getvalue('time', 0.25, 1)", "40,0.5,1.25"},
        {"obj.getvalue('alpha'), obj.getvalue('rz')", "1,0"},
        {"obj.getvalue('nope')", "error: invalid get value target"},
    });
    struct Scales {
        float sx, sy, sz;
        const char* expected;
    } scales[] = {
        {1, 2, 0.5f, "200,0.5"},
        {2, 1, 1, "200,-0.5"},
        {0, 0, 1, "100,0"},
        {1, 1, 1, "100,0"},
    };
    for (const auto& s : scales) {
        output->sx = s.sx;
        output->sy = s.sy;
        output->sz = s.sz;
        EXPECT_EQ(results("obj.getvalue('zoom'), obj.getvalue('aspect')"), s.expected) << s.sx << "," << s.sy;
    }
    // A filter object reads the object it acts on.
    place(filterObject, 5);
    ctx.targets = std::make_shared<std::vector<Render::ObjectRef>>(std::vector<Render::ObjectRef>{other, filterObject});
    EXPECT_EQ(results("obj.getvalue('x')"), "7");
}

TEST_P(ScriptApiTest, TrackItemsAtATimeAndSection)
{
    static LinearMove linear;
    const auto effect = filter("--track0:v,0,100,0\n");
    auto* track = static_cast<EffectItemNumber*>(effect->findVariable("track0"));
    ASSERT_NE(track, nullptr);
    track->setMovement(linear);
    track->values = {0, 500, 1000};
    expectCases(
        {
            {"obj.getvalue(0), obj.getvalue('0'), obj.getvalue(0, 1.5)", "25,25,75"},
            {"obj.getvalue(0, 0.25, 1), obj.getvalue(0, -0.25, -1), obj.getvalue(0, 0, -1)", "62.5,87.5,100"},
            {"obj.getvalue(1)", "error: invalid get value target"},
        },
        effect);
}

TEST_P(ScriptApiTest, PointsOfTheMovedItem)
{
    static LinearMove linear;
    const auto owner = filter("");
    EffectItemNumber x(*owner, L"x", 0, -1000, 1000, 0.1), y(*owner, L"y", 0, -1000, 1000, 0.1),
        z(*owner, L"z", 0, -1000, 1000, 0.1), alone(*owner, L"w", 0, -1000, 1000, 1),
        empty(*owner, L"e", 0, -1000, 1000, 1);
    EffectItemNumberGroup group(*owner, L"Group", {&x, &y, &z}, true);
    for (EffectItemNumber* n : {&x, &y, &z, &alone, &empty}) n->setMovement(linear);
    x.values = {100, 200, 300};
    y.values = {400, 500, 600};
    z.values = {700, 800, 900};
    x.flags = EffectItemNumber::flagAcceleration;
    y.flags = z.flags = x.flags;
    empty.values.clear();

    const std::vector<int32_t> midPoints{10};
    ValueContext values;
    values.object = {0, 20, midPoints};
    values.frame = 6;
    values.time = 6;
    values.sectionTime = values.object.sectionTime(6, 6);
    const auto point = [&](const EffectItemNumber& number, const std::string& expression) {
        ScriptMovement movement(
            L"Move", L"",
            "--script:" + std::string(GetParam()) + "\n" + joinResults + "out = join(" + expression + ") return 0");
        movement.makeScriptParams(nullptr, L"luaJIT");
        TestSupport::LogCapture log;
        movement.getValue(number, values.sectionTime, values);
        for (const auto& line : log.lines)
            if (line.type == "WARN") return "error: " + line.text;
        return listText(text("out"));
    };
    const Case cases[] = {
        {"obj.getpoint(0), obj.getpoint(-3), obj.getpoint(1), obj.getpoint(99)", "10,10,20,30"},
        {"obj.getpoint(0, -1), obj.getpoint(2, 1, 2)", "70,60,90"},
        {"obj.getpoint(0, 0, 0)", ""},
        {"obj.getpoint(0, 0, 21)", "error: too many get point values"},
        {"obj.getpoint('num'), obj.getpoint('link')", "3,0,3"},
        {"obj.getpoint('index'), obj.getpoint('time'), obj.getpoint('framerate')", "0.6,0.2,30"},
        {"obj.getpoint('time', 0), obj.getpoint('time', 1), obj.getpoint('time', 2), obj.getpoint('time', 9)",
         "0,0.33333333333333,0.66666666666667,0.66666666666667"},
        {"obj.getpoint('accelerate'), obj.getpoint('decelerate')", "true,false"},
        {"obj.getpoint('timecontrol', 'index'), obj.getpoint('timecontrol', 'time')", "0.6,0.2"},
        {"obj.getpoint('timecontrol', 'x')", "error: invalid get point timecontrol option"},
        {"obj.getpoint('param')", "error: no set param"},
        {"obj.getpoint('nope')", "error: invalid get point target"},
        {"obj.getvalue(0)", "error: not effect script."},
        {"obj.rand(1, 100) == obj.rand(1, 100)", "true"},
    };
    for (const Case& c : cases) ScriptTest::expectResult(point(x, c.expression), c);
    EXPECT_EQ(point(y, "obj.getpoint('link')"), "1,3");
    EXPECT_EQ(point(alone, "obj.getpoint('link')"), "0,1");
    group.grouped = false;
    EXPECT_EQ(point(y, "obj.getpoint(0, 1), obj.getpoint('link')"), "40,0,1");
    EXPECT_NE(point(empty, "obj.getpoint(0)").find("item value index out of range."), std::string::npos);
}

TEST_P(ScriptApiTest, MessagesAndDebugLines)
{
    auto& lua = static_cast<Plugin::LuaBase&>(*engine);
    auto run = lua.createPlainInstance();
    run->scriptName = L"Probe";
    TestSupport::LogCapture log;
    run->executeMovement("obj.mes('ab') mes('日本') debug_print('seen: ' .. 1) return 0");
    EXPECT_EQ(run->message, L"ab日本");
    EXPECT_TRUE(log.contains("SCRIPT", "Probe", "seen: 1"));
}

TEST_P(ScriptApiTest, SavingFollowsTheOutputService)
{
    System::IniFile settingsFile;
    auto& output = System::acquireInstance<Plugin::OutputService>(settingsFile, nullptr);
    output.saving = true;
    EXPECT_EQ(results("obj.getinfo('saving')"), "true");
    System::releaseInstance<Plugin::OutputService>();
    EXPECT_EQ(results("obj.getinfo('saving')"), "false");
}

// Anchors of a script effect placed on the focus object of a preview.
class ScriptAnchorTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        scene.focusObject = self;
        ctx.anchors = &anchors;
    }

    // Runs the script as a filter of the script's object; the anchors it adds
    // stay in the list.
    std::shared_ptr<ScriptEffect> place(const std::string& script)
    {
        const auto effect = filter(script);
        self->effects.push_back(effect);
        return effect;
    }
    std::string run(const std::shared_ptr<ScriptEffect>& effect, const std::string& script)
    {
        anchors.clear();
        return results(script, effect);
    }

    std::vector<const Anchor::AnchorItem*> ofType(int32_t type) const
    {
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& item : anchors.items())
            if (item.type == type) found.push_back(&item);
        return found;
    }
    std::vector<const Anchor::AnchorItem*> paths() const { return ofType(Anchor::AnchorItem::typeColorPath); }
    std::vector<const Anchor::AnchorItem*> points() const { return ofType(Anchor::AnchorItem::typePoint); }
    Anchor::Point at(const Anchor::AnchorItem* item, size_t i) const { return anchors.points(*item)[i]; }

    Anchor::AnchorList anchors;
};

bool same(const Anchor::Point& a, const Anchor::Point& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f;
}

TEST_P(ScriptAnchorTest, ANamedTableItemGivesDraggablePointsAndIsWrittenBack)
{
    // The dialog's table is also the script's global "pos".
    const auto effect = place("--dialog:pos,pos={10,20};\n");
    EXPECT_EQ(run(effect, "(function() local n = obj.setanchor('pos', 3) return n, table.concat(pos, ';') end)()"),
              "3,10;20;0;0;0;0");
    const auto p = points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(paths().empty());
    for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_EQ(p[k]->index, static_cast<int32_t>(k));
        EXPECT_EQ(p[k]->flags & 0x1800003, 0x800000);
        EXPECT_EQ(p[k]->label, "pos");
        EXPECT_EQ(p[k]->tag, 6);
        EXPECT_EQ(p[k]->effect, effect);
        EXPECT_EQ(p[k]->object, self);
    }
    EXPECT_EQ(p[0]->data0.x, 10);
    EXPECT_EQ(p[0]->data0.y, 20);
    EXPECT_EQ(p[2]->data1.x, 0);

    // Three coordinates and two groups.
    EXPECT_EQ(run(effect, "obj.setanchor('pos', 4, 'xyz', 'inout')"), "4");
    const auto q = points();
    ASSERT_EQ(q.size(), 4u);
    const int32_t groups[] = {1, 1, 2, 2};
    for (size_t k = 0; k < q.size(); ++k) EXPECT_EQ(q[k]->flags & 0x1800003, 0x1000000 | groups[k]) << k;
    EXPECT_EQ(q[0]->data0.z, 0);
    EXPECT_EQ(q[0]->tag, 12);

    // A drag of the second point writes the moved point back into the item.
    run(effect, "obj.setanchor('pos', 2)");
    const auto r = points();
    ASSERT_EQ(r.size(), 2u);
    Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(*r[1], nullptr, Anchor::AnchorEvent::codeDrag);
    Platform::Math::Vector4 moved;
    ASSERT_TRUE(event.getMovedPosition(moved, event.data0, event.matrix, 0, 0));
    Script::AnchorDrag drag;
    drag.target = event.label;
    drag.dimensions = (event.flags & 0x1000000) ? 3 : 2;
    drag.points = event.tag / drag.dimensions;
    drag.index = event.index;
    drag.delta[0] = moved.x / moved.w - event.data0.x + 5;
    drag.delta[1] = moved.y / moved.w - event.data0.y - 2;
    ASSERT_TRUE(Script::dragScriptAnchor(*effect, drag));
    EXPECT_EQ(static_cast<EffectItemString*>(effect->findVariable("pos"))->text, L"10.00,20.00,5.00,-2.00");
}

TEST_P(ScriptAnchorTest, LinesJoinThePointsOfEachGroup)
{
    const auto effect = place("");
    const char* const square = "{0, 0, 100, 0, 100, 100, 0, 100, 50, 50, 60, 60}";
    struct Case {
        const char* options;
        int32_t num;
        size_t segments;
    } cases[] = {
        {"'line'", 4, 3}, {"'loop'", 3, 3},          {"'star'", 3, 3},
        {"'arm'", 3, 3},  {"'inout', 'loop'", 6, 6}, {"'line', 'nope', 'star'", 4, 4},
        {"", 4, 0},
    };
    for (const auto& c : cases) {
        const std::string call = "obj.setanchor(" + std::string(square) + ", " + std::to_string(c.num) +
                                 (*c.options ? ", " : "") + c.options + ")";
        EXPECT_EQ(run(effect, call), std::to_string(c.num)) << call;
        EXPECT_TRUE(points().empty()) << call;
        EXPECT_EQ(paths().size(), c.segments) << call;
    }

    run(effect, std::string("obj.setanchor(") + square + ", 3, 'loop')");
    auto s = paths();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(same(at(s[2], 1), at(s[0], 0)));
    EXPECT_TRUE(same(at(s[0], 1), at(s[1], 0)));
    for (const auto* segment : s) EXPECT_EQ(segment->color[0], 1.0f);

    // The star and the arm end at the object's origin.
    run(effect, std::string("obj.setanchor(") + square + ", 3, 'star')");
    s = paths();
    ASSERT_EQ(s.size(), 3u);
    const Anchor::Point origin = at(s[0], 1);
    for (const auto* segment : s) EXPECT_TRUE(same(at(segment, 1), origin));
    EXPECT_FALSE(same(at(s[1], 0), origin));
    run(effect, std::string("obj.setanchor(") + square + ", 3, 'arm', 'color', 0xFF8000)");
    s = paths();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(same(at(s[0], 1), at(s[1], 0)));
    EXPECT_TRUE(same(at(s[2], 1), origin));
    EXPECT_FLOAT_EQ(s[0]->color[1], 128.0f / 255.0f);
    EXPECT_EQ(s[0]->color[2], 0.0f);

    // Under "inout" the two triangles take the style's in and out colours
    // (of the service in the slot, here a second one over the same folders).
    TestSupport::writeFile(dir.file("install/style.conf"),
                           "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n"
                           "[Color]\nAnchorIn=336699\nAnchorOut=FF0000\n");
    System::acquireInstance<Setting::SettingService>(folders);
    run(effect, std::string("obj.setanchor(") + square + ", 6, 'inout', 'loop')");
    System::releaseInstance<Setting::SettingService>();
    s = paths();
    ASSERT_EQ(s.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s[i]->color[2], 0x99 / 255.0f);
    for (size_t i = 3; i < 6; ++i) EXPECT_FLOAT_EQ(s[i]->color[0], 1.0f);
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(s[i]->color[2], 0.0f);
    EXPECT_TRUE(same(at(s[5], 1), at(s[3], 0)));
}

TEST_P(ScriptAnchorTest, TrackItemsGiveOnePointPerKey)
{
    static LinearMove linear;
    const auto effect = place("--track0:x,-100,100,0\n--track1:y,-100,100,0\n--track2:z,-100,100,0\n");
    const int32_t values[3][3] = {{100, 200, 300}, {-100, -200, -300}, {5, 6, 7}};
    for (int d = 0; d < 3; ++d) {
        auto* n = static_cast<EffectItemNumber*>(effect->findVariable("track" + std::to_string(d)));
        n->setMovement(linear);
        n->values.assign(values[d], values[d] + 3);
    }
    // One mid point: three keys, whatever num the script gives.
    EXPECT_EQ(run(effect, "obj.setanchor('track', 0, 'line')"), "3");
    auto p = points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(paths().size(), 2u);
    EXPECT_FLOAT_EQ(p[2]->data0.x, 30);
    EXPECT_FLOAT_EQ(p[2]->data0.y, -30);
    EXPECT_EQ(p[2]->label, "track");
    EXPECT_EQ(run(effect, "obj.setanchor('track', 1, 'xyz')"), "3");
    p = points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1]->data0.z, 0.6f);

    // A drag of key 1 moves track0 and track1 at that key.
    Script::AnchorDrag drag;
    drag.target = "track";
    drag.index = drag.sectionKey = p[1]->index;
    drag.midPointCount = self->midPointCount();
    drag.delta[0] = 1;
    drag.delta[1] = 2;
    ASSERT_TRUE(Script::dragScriptAnchor(*effect, drag));
    EXPECT_EQ(static_cast<EffectItemNumber*>(effect->findVariable("track0"))->values[1], 210);
    EXPECT_EQ(static_cast<EffectItemNumber*>(effect->findVariable("track1"))->values[1], -180);

    // Without anchors the count is the same.
    ctx.anchors = nullptr;
    EXPECT_EQ(run(effect, "obj.setanchor('track', 0)"), "3");
}

TEST_P(ScriptAnchorTest, NoAnchorsWhereTheyAreNotWanted)
{
    // A local table item, and a global table of the same name.
    const auto effect = place("--param:pos={1,2,3}\n");
    const std::string call = "(function() pos = {} return obj.setanchor('pos', 2, 'line'), #pos end)()";
    EXPECT_EQ(run(effect, call), "2,4");
    EXPECT_EQ(anchors.size(), 3u);
    // An export has no anchor list; another object has the focus; a locked
    // effect or layer.
    const auto expectNone = [&](const char* why) {
        EXPECT_EQ(run(effect, call), "2,0") << why;
        EXPECT_TRUE(anchors.empty()) << why;
    };
    ctx.anchors = nullptr;
    expectNone("export");
    ctx.anchors = &anchors;
    scene.focusObject = other;
    expectNone("not focused");
    scene.focusObject = self;
    effect->lock = true;
    expectNone("locked effect");
    effect->lock = false;
    scene.findLayer(0)->layer->lock = true;
    expectNone("locked layer");
    scene.findLayer(0)->layer->lock = false;

    // A script effect that is not one of the object's gives no value.
    EXPECT_EQ(results("obj.setanchor('pos', 2)"), "");
    expectCases(
        {
            {"obj.setanchor('pos', 2, true)", "error: bad argument #3"},
            {"obj.setanchor('pos', 70000)", "error: too many anchor points"},
        },
        effect);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptApiTest, ::testing::Values("lua", "luaJIT"));
INSTANTIATE_TEST_SUITE_P(Engines, ScriptAnchorTest, ::testing::Values("lua", "luaJIT"));

TEST(ScriptApiArithmetic, RandomHashAndRanges)
{
    EXPECT_EQ(Plugin::Api::randomHash(0, 0), 0xe8683e430d4620d0ULL);
    EXPECT_EQ(Plugin::Api::randomHash(-5, 7), 0x87f97dad607273d8ULL);
    // A range of 2^64 values has no divisor: min plus the hash.
    EXPECT_EQ(Plugin::Api::randomInteger(INT64_MIN, INT64_MAX, 12345), INT64_MIN + 12345);
    EXPECT_EQ(Plugin::Api::randomInteger(-3, -3, ~0ULL), -3);
    EXPECT_LT(Plugin::Api::randomUnit(~0ULL), 1.0);
    // Remainders by multiplication match the division for bounds up to 2^32 apart.
    uint64_t hash = 1;
    for (const int64_t range : {2LL, 3LL, 7LL, 100LL, 1000003LL, 4294967295LL, 4294967296LL, 4294967297LL}) {
        for (int i = 0; i < 1000; ++i) {
            hash = Plugin::Api::randomHash(i, static_cast<int32_t>(range));
            const auto expected = static_cast<int64_t>(hash % static_cast<uint64_t>(range)) - 5;
            ASSERT_EQ(Plugin::Api::randomInteger(-5, range - 6, hash), expected) << range << " " << hash;
        }
        ASSERT_EQ(Plugin::Api::randomInteger(0, range - 1, ~0ULL), static_cast<int64_t>(~0ULL % range)) << range;
    }
    EXPECT_EQ(Plugin::Api::randomUnit(0x100000000ULL), 0.0);
    EXPECT_EQ(Plugin::Api::shiftBits(-1, INT64_MIN), -1);
    EXPECT_EQ(Plugin::Api::shiftBits(0x80000000LL, -31), -1);
}

TEST(ScriptApiArithmetic, ScriptPaths)
{
    const struct {
        const char* name;
        const wchar_t* expected;
    } cases[] = {
        {"a.png", L"/s/a.png"},
        {"sub\\a.png", L"/s/sub\\a.png"},
        {"/abs/a.png", L"/abs/a.png"},
        {"\\abs\\a.png", L"\\abs\\a.png"},
        {"C:\\x\\a.png", L"C:\\x\\a.png"},
        {"画像.png", L"/s/画像.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plugin::resolveScriptPath(L"/s", c.name), c.expected) << c.name;
}

}  // namespace
