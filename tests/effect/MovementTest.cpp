#include <gtest/gtest.h>

#include <cmath>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/ScriptMovement.h"
#include "tests/effect/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Effect;

namespace {

class MovementTest : public ::testing::Test {
protected:
    // Object 0..20 with a mid point at 10 unless a test changes it.
    void SetUp() override { context.object = {0, 20, mids}; }
    double at(const EffectItemNumber& n, int32_t frame) { return n.getValueAtFrame(context, frame); }
    void use(EffectItemNumber& n, const wchar_t* movement, std::vector<int32_t> values, int32_t flags = 0)
    {
        n.movement = &movements.get(movement);
        n.values = std::move(values);
        n.flags = flags;
    }

    EffectTest::BuiltinMovements movements;
    EffectTest::TestEffect effect;
    int32_t mids[1] = {10};
    ValueContext context;
};

TEST_F(MovementTest, LinearMove)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"直線移動", {0, 100, 0});
    EXPECT_DOUBLE_EQ(at(n, 0), 0);
    EXPECT_DOUBLE_EQ(at(n, 5), 50);
    EXPECT_DOUBLE_EQ(at(n, 10), 100);
    EXPECT_DOUBLE_EQ(at(n, 15), 50);
    EXPECT_DOUBLE_EQ(at(n, 20), 0);
    // Acceleration flattens the start of the first section only.
    n.flags = EffectItemNumber::flagAcceleration;
    const double t = 0.1, m = 50;
    const double expected = 3 * (1 - t) * t * t * m + t * t * t * 100;  // Bezier(0, 0, 50, 100)
    EXPECT_NEAR(at(n, 1), expected, 1e-9);
    EXPECT_LT(at(n, 1), 10);
    EXPECT_DOUBLE_EQ(at(n, 10), 100);
    EXPECT_DOUBLE_EQ(at(n, 15), 50);
}

TEST_F(MovementTest, HoldingMovements)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"移動無し", {7});
    EXPECT_DOUBLE_EQ(at(n, 13), 7);
    use(n, L"再生範囲", {3, 90});
    EXPECT_DOUBLE_EQ(at(n, 13), 3);
    use(n, L"瞬間移動", {1, 2, 3});
    EXPECT_DOUBLE_EQ(at(n, 0), 1);
    EXPECT_DOUBLE_EQ(at(n, 9), 1);
    EXPECT_DOUBLE_EQ(at(n, 10), 2);
    EXPECT_DOUBLE_EQ(at(n, 20), 2);
    EXPECT_TRUE(n.movement->isValueEditable(n, 1));
    EXPECT_FALSE(n.movement->isValueEditable(n, 2));
}

TEST_F(MovementTest, SpeedMove)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"移動量指定", {10, 2}, EffectItemNumber::flagIgnoreMidPoints);
    EXPECT_DOUBLE_EQ(at(n, 0), 10);
    EXPECT_DOUBLE_EQ(at(n, 10), 30);
    EXPECT_DOUBLE_EQ(at(n, 20), 50);
}

TEST_F(MovementTest, LinearSpeedRunsAtConstantSpeed)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"直線移動(時間制御)", {0, 100, 300});
    // Lengths 100 and 200: half of the object is 150 along the path.
    EXPECT_DOUBLE_EQ(at(n, 0), 0);
    EXPECT_DOUBLE_EQ(at(n, 10), 150);
    EXPECT_DOUBLE_EQ(at(n, 20), 300);
    Render::SectionTime time = context.object.sectionTime(10, 10);
    EXPECT_EQ(n.movement->getTimeSection(n, time), 1);
    const auto keys = n.movement->getKeyPositions(context.object, n);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_DOUBLE_EQ(keys[0], 1.0 / 3);

    use(n, L"直線移動(時間制御)", {5, 5, 5});  // every length 0
    EXPECT_DOUBLE_EQ(at(n, 12), 5);
    EXPECT_EQ(n.movement->getTimeSection(n, context.object.sectionTime(12, 12)), 0);
    EXPECT_TRUE(n.movement->getKeyPositions(context.object, n).empty());
}

TEST_F(MovementTest, LinearSpeedUsesGroupedSiblingsForLength)
{
    EffectItemNumber x(effect, L"X", 0, -1000, 1000, 1), y(effect, L"Y", 0, -1000, 1000, 1);
    EffectItemNumberGroup group(effect, L"XY", {&x, &y}, true);
    use(x, L"直線移動(時間制御)", {0, 0, 0});
    use(y, L"直線移動(時間制御)", {0, 100, 300});
    // X stands still while Y moves: X is 0 throughout, Y's path decides the time.
    EXPECT_DOUBLE_EQ(at(y, 10), 150);
    EXPECT_DOUBLE_EQ(at(x, 10), 0);
    EXPECT_EQ(x.movement->getTimeSection(x, context.object.sectionTime(10, 10)), 1);
    y.flags = 1;  // different flags: not a sibling any more
    EXPECT_EQ(&x.getGroupSibling(1), &x);
}

TEST_F(MovementTest, InterpolationPassesThroughKeys)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"補間移動", {0, 100, 50}, 3);
    EXPECT_NEAR(at(n, 0), 0, 1e-9);
    EXPECT_NEAR(at(n, 10), 100, 1e-9);
    EXPECT_NEAR(at(n, 20), 50, 1e-9);
    // At rest at both ends: the first step is much smaller than a straight line's.
    EXPECT_LT(std::fabs(at(n, 1) - at(n, 0)), 10.0 / 3);
    EXPECT_LT(std::fabs(at(n, 20) - n.getValueAtTime(context, 19.9)), 0.5);
    // Without the flags the ends are extrapolated, so the start moves at once.
    n.flags = 0;
    EXPECT_GT(std::fabs(at(n, 1) - at(n, 0)), 10.0 / 3);

    // Against the formula in the middle of the first section, flags on.
    n.flags = 3;
    const double K0 = 0, K1 = 0, K2 = 100, K3 = 50, H = 10, I = 10, J = 10, O = 0.5;
    const double S =
        3 * (1 - O) * (1 - O) * O * (0.75 * H / (H + I)) + 3 * (1 - O) * O * O * (1 - 0.75 * H / (H + J)) + O * O * O;
    const double U = 0, V = 100, W = 50;
    const double Q1 = K1 + (U * (K2 - K1) + V * (K1 - K0)) / (U + V) / 3;
    const double Q2 = K2 - (V * (K3 - K2) + W * (K2 - K1)) / (V + W) / 3;
    const double expected =
        std::pow(1 - S, 3) * K1 + 3 * (1 - S) * (1 - S) * S * Q1 + 3 * (1 - S) * S * S * Q2 + S * S * S * K2;
    EXPECT_NEAR(at(n, 5), expected, 1e-9);
}

TEST_F(MovementTest, InterpolationSpeed)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"補間移動(時間制御)", {0, 100, 300});
    EXPECT_NEAR(at(n, 0), 0, 1e-9);
    EXPECT_NEAR(at(n, 20), 300, 1e-9);
    // Half way: lengths 100 and 200 put it a quarter into the second segment.
    // Phantom ends 0 and 400; distances U 100, V 200, W 100.
    const double t = 0.25, U = 100, V = 200, W = 100, K0 = 0, K1 = 100, K2 = 300, K3 = 400;
    const double S = 3 * (1 - t) * (1 - t) * t * (2.0 / 3 * V / (U + V)) +
                     3 * (1 - t) * t * t * (1 - 2.0 / 3 * V / (V + W)) + t * t * t;
    const double Q1 = K1 + (U * (K2 - K1) + V * (K1 - K0)) / (U + V) / 3;
    const double Q2 = K2 - (V * (K3 - K2) + W * (K2 - K1)) / (V + W) / 3;
    const double expected =
        std::pow(1 - S, 3) * K1 + 3 * (1 - S) * (1 - S) * S * Q1 + 3 * (1 - S) * S * S * Q2 + S * S * S * K2;
    EXPECT_NEAR(at(n, 10), expected, 1e-9);
    EXPECT_EQ(n.movement->getTimeSection(n, context.object.sectionTime(10, 10)), 1);
    const auto keys = n.movement->getKeyPositions(context.object, n);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_DOUBLE_EQ(keys[0], 1.0 / 3);
    use(n, L"補間移動(時間制御)", {8, 8, 8});
    EXPECT_DOUBLE_EQ(at(n, 7), 8);
}

TEST_F(MovementTest, RandomIsRepeatableAndDiffersByLayer)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    use(n, L"ランダム移動", {0, 100}, EffectItemNumber::flagIgnoreMidPoints);
    context.layer = 3;
    context.object.start = 0;
    // At whole periods the value is the noise value itself.
    const uint32_t mix = (((0u << 8) ^ 0u) << 8) ^ 3u;
    const auto seed = static_cast<int32_t>(static_cast<uint32_t>(n.getRandomSeed()) ^ mix);
    EXPECT_DOUBLE_EQ(at(n, 0), 100 * RandomMove::noise(seed, 0));
    EXPECT_DOUBLE_EQ(at(n, 15), 100 * RandomMove::noise(seed, 1));

    std::vector<double> first, again, otherLayer, otherIndex;
    for (int f = 0; f <= 20; ++f) first.push_back(at(n, f));
    for (int f = 0; f <= 20; ++f) again.push_back(at(n, f));
    context.layer = 4;
    for (int f = 0; f <= 20; ++f) otherLayer.push_back(at(n, f));
    context.layer = 3;
    context.individualIndex = 1;
    for (int f = 0; f <= 20; ++f) otherIndex.push_back(at(n, f));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherLayer);
    EXPECT_NE(first, otherIndex);
    for (double v : first) {
        EXPECT_GE(v, -10);  // smoothing may overshoot a little, never wildly
        EXPECT_LE(v, 110);
    }
    // The period comes from the parameters; a shorter period changes the path.
    n.movementParams = {5};
    context.individualIndex = 0;
    EXPECT_DOUBLE_EQ(at(n, 5), 100 * RandomMove::noise(seed, 1));
    EXPECT_FALSE(n.movement->hasMotionPath());
    const double r = RandomMove::noise(12345, -7);
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
}

class FakeEngine : public MovementScriptEngine {
public:
    double runMovement(const ScriptMovement&, const EffectItemNumber& number, const Render::SectionTime& time,
                       const ValueContext&) override
    {
        if (fail) throw std::runtime_error("attempt to call a nil value");
        return number.valueAt(0) + time.offset;
    }
    bool fail = false;
};

TEST_F(MovementTest, ScriptMovementWithoutEngineGivesZeroAndWarns)
{
    ScriptMovement script(L"スクリプト", L"/scripts", "--param:1\nreturn 1\n");
    script.makeScriptParams(nullptr, L"luaJIT");
    EXPECT_EQ(script.getEngine(), nullptr);
    EffectItemNumber n(effect, L"X", 4, -1000, 1000, 1);
    n.movement = &script;
    TestSupport::LogCapture log;
    EXPECT_DOUBLE_EQ(at(n, 3), 0);
    EXPECT_DOUBLE_EQ(at(n, 4), 0);
    EXPECT_EQ(log.count("WARN"), 2u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].place, "Effect::ScriptMovement::getValue");
    EXPECT_EQ(log.lines[0].text, "script exception: script engine not available.");
}

TEST_F(MovementTest, ScriptMovementHeaderAndEngine)
{
    auto engine = std::make_shared<FakeEngine>();
    std::vector<std::wstring> asked;
    ScriptMovement::setEngineFinder([&](const std::wstring& key) -> std::shared_ptr<MovementScriptEngine> {
        asked.push_back(key);
        if (key != L"lua" && key != L"luaJIT") throw std::runtime_error("not found script plugin.");
        return engine;
    });
    ScriptMovement script(L"揺れ", L"/scripts",
                          "--twopoint\r\n--speed:1\r\n--param: 2.5 , ignored\r\n--param:\n--[[\n--script:bad\n]]\n"
                          "--label:揺れる\n--information:揺れの動き\n--timecontrol\nreturn 0\n");
    std::wstring label = L"old";
    script.makeScriptParams(&label, L"luaJIT");
    EXPECT_EQ(script.midPoints, 2);
    EXPECT_EQ(script.acceleration, 1);
    EXPECT_EQ(script.deceleration, 0);
    EXPECT_EQ(script.defaultParams, std::vector<double>({2.5, 0.0}));
    EXPECT_TRUE(script.timeControl);
    EXPECT_FALSE(script.anchorsAnyFrame);
    EXPECT_EQ(label, L"揺れる");
    EXPECT_EQ(script.getInformation(), L"揺れの動き");
    EXPECT_EQ(asked, std::vector<std::wstring>({L"luaJIT"}));  // the commented-out key was skipped
    EXPECT_EQ(script.getEngine(), engine);
    EXPECT_EQ(std::wstring(script.name), L"揺れ");

    EffectItemNumber n(effect, L"X", 4, -1000, 1000, 1);
    n.movement = &script;
    EXPECT_DOUBLE_EQ(at(n, 3), 7);
    engine->fail = true;
    TestSupport::LogCapture log;
    EXPECT_DOUBLE_EQ(at(n, 3), 0);
    EXPECT_TRUE(
        log.contains("WARN", "Effect::ScriptMovement::getValue", "script exception: attempt to call a nil value"));

    // A bad header value stops the reading with a warning; the default engine is still chosen.
    ScriptMovement broken(L"壊れ", L"/scripts", "--param:x\n--twopoint\n");
    broken.makeScriptParams(nullptr, L"lua");
    EXPECT_EQ(broken.midPoints, 0);
    EXPECT_EQ(broken.getEngine(), engine);
    EXPECT_EQ(log.count("WARN"), 2u);
    ScriptMovement unknown(L"不明", L"/scripts", "--script:python\n");
    unknown.makeScriptParams(nullptr, L"lua");  // a bad header key falls back to the default
    EXPECT_EQ(unknown.getEngine(), engine);
    ScriptMovement noDefault(L"既定なし", L"/scripts", "");
    EXPECT_THROW(noDefault.makeScriptParams(nullptr, L"nothing"), std::runtime_error);
    ScriptMovement::setEngineFinder({});
}

}  // namespace
