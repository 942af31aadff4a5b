#include <gtest/gtest.h>

#include "effect/EffectHooks.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "tests/effect/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Effect;

namespace {

class NumberTest : public ::testing::Test {
protected:
    EffectTest::BuiltinMovements movements;
    EffectTest::TestEffect effect;
};

TEST_F(NumberTest, ConstructorRoundsToSteps)
{
    EffectItemNumber n(effect, L"X", 1.25, -1.25, 10.004, 0.5);
    EXPECT_EQ(n.scale, 2);
    EXPECT_EQ(n.defaultValue, 3);  // 2.5 halves away from zero
    EXPECT_EQ(n.minimum, -3);
    EXPECT_EQ(n.maximum, 20);
    EXPECT_EQ(n.values, std::vector<int32_t>({3}));
    EXPECT_EQ(n.movement, &movements.get(L"移動無し"));
}

TEST_F(NumberTest, ValueTextPerStep)
{
    const struct {
        double step;
        int32_t stored;
        const char* text;
    } table[] = {
        {0.01, 5, "0.05"}, {0.01, -150, "-1.50"}, {0.01, 12345, "123.45"}, {0.01, 0, "0.00"},          {1, -7, "-7"},
        {1, 0, "0"},       {0.1, -3, "-0.3"},     {0.001, 1, "0.001"},     {0.001, -12000, "-12.000"},
    };
    for (const auto& row : table) {
        EffectItemNumber n(effect, L"X", 0, -100000, 100000, row.step);
        n.values = {row.stored};
        EXPECT_EQ(n.toString(), row.text) << row.step << " " << row.stored;
        EffectItemNumber back(effect, L"X", 0, -100000, 100000, row.step);
        back.fromString(n.toString());
        EXPECT_TRUE(back.isEqual(n)) << row.text;
    }
}

TEST_F(NumberTest, TextWithMovementFlagsParametersAndCurve)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 0.1);
    n.movement = &movements.get(L"直線移動");
    n.values = {0, 15, -20};
    n.flags = 1;
    EXPECT_EQ(n.toString(), "0.0,1.5,-2.0,直線移動,1");

    n.movement = &movements.get(L"ランダム移動");
    n.values = {0, 100};
    n.flags = 4;
    n.movementParams = {15.0};
    EXPECT_EQ(n.toString(), "0.0,10.0,ランダム移動,4|15");

    n.movement = &movements.get(L"直線移動(時間制御)");
    n.movementParams.clear();
    n.curveParams = {0.25, 0.1, 0.5, 0.125};
    n.flags = 0;
    EXPECT_EQ(n.toString(), "0.0,10.0,直線移動(時間制御),0|0.25,0.1,0.5,0.125");

    EffectItemNumber back(effect, L"X", 0, -1000, 1000, 0.1);
    back.fromString(n.toString());
    EXPECT_TRUE(back.isEqual(n));
    back.fromString("0.0,10.0,ランダム移動,4|30");
    EXPECT_EQ(back.movementParams, std::vector<double>({30.0}));
    EXPECT_TRUE(back.curveParams.empty());  // not a time-controlled movement
}

TEST_F(NumberTest, Parsing)
{
    EffectItemNumber n(effect, L"X", 0, -100, 100, 0.01);
    n.fromString("1.5");
    EXPECT_EQ(n.values, std::vector<int32_t>({150}));
    EXPECT_EQ(n.toString(), "1.50");
    n.fromString(" 2.25xyz");  // a leading number, the rest ignored
    EXPECT_EQ(n.values, std::vector<int32_t>({225}));

    n.fromString("1,2,直線移動,0");
    EXPECT_EQ(n.movement, &movements.get(L"直線移動"));
    EXPECT_EQ(n.values, std::vector<int32_t>({100, 200}));

    try {
        n.fromString("1,直線移動");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("invalid effect parameter."), std::string::npos);
    }
    EXPECT_THROW(n.fromString("1,2,知らない移動,0"), std::runtime_error);

    // A fixed value count: the third value overwrites the second.
    n.fromString("1,2,3,再生範囲,0");
    EXPECT_EQ(n.values, std::vector<int32_t>({100, 300}));

    // Out of range values are clamped.
    n.fromString("-500,500,直線移動,0");
    EXPECT_EQ(n.values, std::vector<int32_t>({-10000, 10000}));

    // The flags field is read before the values: the movement is set, the values stay.
    n.fromString("7");
    try {
        n.fromString("1,2,瞬間移動,x");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    EXPECT_EQ(n.movement, &movements.get(L"瞬間移動"));
    EXPECT_EQ(n.values, std::vector<int32_t>({700}));

    try {
        n.fromString("abc");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    EXPECT_THROW(n.fromString("1e999"), std::out_of_range);

    // The decimal reader takes one sign only, and hexadecimal as strtod does.
    for (const char* text : {"--5", "+-5", "-+5", "- 5", "+"}) {
        try {
            n.fromString(text);
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stod argument") << text;
        }
    }
    n.fromString("0x.8");
    EXPECT_EQ(n.values, std::vector<int32_t>({50}));
    n.fromString(" -0x1p-2");
    EXPECT_EQ(n.values, std::vector<int32_t>({-25}));
}

// A time-controlled movement with default parameters: a curve saved while the
// number holds no parameters of its own must not come back as the parameters.
TEST_F(NumberTest, CurveOfAMovementWithParametersSurvivesTheText)
{
    auto swing =
        std::make_shared<MovementBase>(L"揺れ(時間)", -1, -1, -1, 0, false, true, true, std::vector<double>({2.0}));
    movements.add(swing);
    movements.publish();
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    n.movement = swing.get();
    n.values = {0, 10};
    n.curveParams = {0.25, 0.1, 0.5, 0.125};
    EXPECT_EQ(n.toString(), "0,10,揺れ(時間),0|2|0.25,0.1,0.5,0.125");
    EffectItemNumber back(effect, L"X", 0, -1000, 1000, 1);
    back.fromString(n.toString());
    EXPECT_EQ(back.curveParams, n.curveParams);
    EXPECT_EQ(back.getMovementParams(), std::vector<double>({2.0}));
    n.curveParams.clear();
    EXPECT_EQ(n.toString(), "0,10,揺れ(時間),0");

    // Parameters left from another movement are not in force and would be read as the curve.
    n.movement = &movements.get(L"直線移動(時間制御)");
    n.movementParams = {15};
    n.curveParams = {0.25, 0.1, 0.5, 0.125};
    EXPECT_EQ(n.toString(), "0,10,直線移動(時間制御),0|0.25,0.1,0.5,0.125");
    back.fromString(n.toString());
    EXPECT_EQ(back.curveParams, n.curveParams);
}

TEST_F(NumberTest, NumbersAreReadWithoutTheCLocale)
{
    // The test main sets a comma-decimal numeric locale where one exists.
    EffectItemNumber n(effect, L"X", 0, -100, 100, 0.001);
    n.fromString("3.125");
    EXPECT_EQ(n.values[0], 3125);
    n.movement = &movements.get(L"直線移動(時間制御)");
    n.curveParams = {0.5};
    EXPECT_EQ(n.toString(), "3.125,直線移動(時間制御),0|0.5");
}

TEST_F(NumberTest, ResizeKeepsTheLastValue)
{
    EffectItemNumber n(effect, L"X", 0, -100, 100, 1);
    n.movement = &movements.get(L"直線移動");
    n.values = {1, 2, 3, 4};
    EXPECT_EQ(n.resizeValues(2), 2);
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 4}));
    n.values = {1, 2};
    EXPECT_EQ(n.resizeValues(4), 4);
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 2, 2, 2}));
    n.flags = EffectItemNumber::flagIgnoreMidPoints;
    EXPECT_EQ(n.resizeValues(7), 2);
    n.flags = 0;
    n.movement = &movements.get(L"移動無し");
    EXPECT_EQ(n.resizeValues(5), 1);
}

TEST_F(NumberTest, InsertAndResetValues)
{
    EffectItemNumber n(effect, L"X", 5, -100, 100, 1);
    n.movement = &movements.get(L"直線移動");
    n.values = {1, 2, 3};
    n.insertValue(0);
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 5, 2, 3}));
    n.insertValue(10);  // clamped before the last value
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 5, 2, 5, 3}));
    n.insertValue(-1);
    EXPECT_EQ(n.values.front(), 5);
    const EffectItemNumber::CapturedValue captured{7.4, 0};
    n.values = {1, 2, 3};
    n.insertValue(1, &captured);  // the captured section decides the position
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 7, 2, 3}));
    n.resetValue(2);
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 7, 5, 3}));
    n.resetValue(9, &captured);
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 7, 5, 7}));

    // Only movements that keep one value per key point, with mid points in use.
    n.flags = EffectItemNumber::flagIgnoreMidPoints;
    n.insertValue(0);
    EXPECT_EQ(n.values.size(), 4u);
    n.flags = 0;
    n.movement = &movements.get(L"移動無し");
    n.insertValue(0);
    EXPECT_EQ(n.values.size(), 4u);
}

TEST_F(NumberTest, SetAndAddClamp)
{
    EffectItemNumber n(effect, L"X", 0, -10, 10, 0.1);
    n.movement = &movements.get(L"直線移動");
    n.values = {0, 0};
    n.setValue(2.25, 0);
    EXPECT_EQ(n.values[0], 23);
    n.setValue(50, 9);  // past the end: nothing
    n.setValue(50, 2);
    EXPECT_EQ(n.values[1], 0);
    n.setValue(50, 1);
    EXPECT_EQ(n.values[1], 100);
    n.setValue(1, -1);
    EXPECT_EQ(n.values[0], 23);
    EXPECT_FALSE(n.addValue(1, 2));  // index equal to the count
    EXPECT_TRUE(n.addValue(-100, 0));
    EXPECT_EQ(n.values[0], -100);
    EXPECT_FALSE(n.addValue(-1, 0));
    n.values.clear();
    try {
        n.valueAt(0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("item value index out of range."), std::string::npos);
    }
}

TEST_F(NumberTest, ValueAtFrameAcrossSections)
{
    // Object 0..30 with mid points at 10 and 20: values 0, 100, 200, 300.
    const int32_t mids[] = {10, 20};
    ValueContext context;
    context.object = {0, 30, mids};
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    n.movement = &movements.get(L"直線移動");
    n.values = {0, 100, 200, 400};
    const struct {
        int32_t frame;
        double value;
    } table[] = {{0, 0}, {5, 50}, {10, 100}, {15, 150}, {20, 200}, {25, 300}, {30, 400}};
    for (const auto& row : table) EXPECT_DOUBLE_EQ(n.getValueAtFrame(context, row.frame), row.value) << row.frame;
    EXPECT_DOUBLE_EQ(n.getValueAtTime(context, 12.5), 125);

    // A frame on a mid point starts the section that begins there.
    n.movement = &movements.get(L"瞬間移動");
    EXPECT_DOUBLE_EQ(n.getValueAtFrame(context, 9), 0);
    EXPECT_DOUBLE_EQ(n.getValueAtFrame(context, 10), 100);
    EXPECT_DOUBLE_EQ(n.getValueAtFrame(context, 30), 200);  // never the last value

    // Ignoring mid points: two values over the whole object.
    n.movement = &movements.get(L"直線移動");
    n.flags = EffectItemNumber::flagIgnoreMidPoints;
    n.resizeValues(4);
    EXPECT_EQ(n.values, std::vector<int32_t>({0, 400}));
    EXPECT_DOUBLE_EQ(n.getValueAtFrame(context, 15), 200);
    EXPECT_DOUBLE_EQ(n.getSectionPosition(context, 15), 0.5);
    n.flags = 0;
    EXPECT_DOUBLE_EQ(n.getSectionPosition(context, 15), 1.5);

    context.frame = 25;
    context.time = 25;
    context.sectionTime = context.object.sectionTime(25, 25);
    n.values = {0, 100, 200, 400};
    EXPECT_DOUBLE_EQ(n.getValue(context), 300);
}

TEST_F(NumberTest, KeyEditabilityAndAnchorDrags)
{
    const int32_t mids[] = {10};
    ValueContext context;
    context.object = {0, 20, mids};
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    const auto at = [&](int32_t frame) {
        context.frame = frame;
        context.sectionTime = context.object.sectionTime(frame, frame);
        return n.isKeyEditable(context);
    };
    EXPECT_TRUE(at(5));  // one value: editable anywhere
    n.movement = &movements.get(L"直線移動");
    n.values = {0, 10, 20};
    EXPECT_FALSE(at(5));
    EXPECT_TRUE(at(0));
    EXPECT_TRUE(at(10));
    EXPECT_TRUE(at(20));
    n.values = {0, 20};
    EXPECT_FALSE(at(10));  // mid key without its own value

    n.values = {0, 10, 20};
    n.setValueBySection(1, 1, 55);
    EXPECT_EQ(n.values[1], 55);
    EXPECT_TRUE(n.addValueBySection(EffectItemNumber::wholeObjectKey, 1, 1));
    EXPECT_EQ(n.values, std::vector<int32_t>({1, 56, 21}));
    n.movement = &movements.get(L"移動量指定");
    n.values = {0, 0};
    EXPECT_TRUE(n.addValueBySection(EffectItemNumber::wholeObjectKey, 1, 3));
    EXPECT_EQ(n.values, std::vector<int32_t>({3, 0}));  // only the start value is editable
    n.movement = &movements.get(L"直線移動");
    n.values = {0, 20};
    EXPECT_FALSE(n.addValueBySection(1, 1, 3));
}

TEST_F(NumberTest, CurveValue)
{
    EffectItemNumber n(effect, L"X", 0, -1000, 1000, 1);
    n.curveParams = {0.5, 0, 0.5, 0};
    EXPECT_DOUBLE_EQ(n.getCurveValue(0.3), 0.3);  // not a time-controlled movement
    n.movement = &movements.get(L"直線移動(時間制御)");
    // Control points on the diagonal: the identity.
    n.curveParams = {1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3};
    EXPECT_NEAR(n.getCurveValue(0.3), 0.3, 1e-6);
    n.curveParams = {0.5, 0, 0.5, 0};  // ease in and out
    EXPECT_NEAR(n.getCurveValue(0.5), 0.5, 1e-6);
    EXPECT_LT(n.getCurveValue(0.2), 0.2);
    EXPECT_GT(n.getCurveValue(0.8), 0.8);
    n.curveParams = {0.5, 0, 0.5};  // not a multiple of four
    EXPECT_DOUBLE_EQ(n.getCurveValue(0.2), 0.2);
    // Points (0,0), (0.5,0.8), (1,1) with zero handles: straight segments' ends.
    n.curveParams = {0, 0, 0, 0, 0.5, 0.8, 0, 0, 1, 1, 0, 0};
    EXPECT_NEAR(n.getCurveValue(0.5), 0.8, 1e-6);
    EXPECT_NEAR(n.getCurveValue(1.0), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(n.getCurveValue(1.5), 1.0);  // past the last point
}

TEST_F(NumberTest, RandomSeedFollowsNameAndRange)
{
    EffectItemNumber a(effect, L"X", 0, -100, 100, 0.1), b(effect, L"X", 0, -100, 100, 0.1),
        c(effect, L"Y", 0, -100, 100, 0.1), d(effect, L"X", 0, -100, 200, 0.1);
    EXPECT_EQ(a.getRandomSeed(), b.getRandomSeed());
    EXPECT_NE(a.getRandomSeed(), c.getRandomSeed());
    EXPECT_NE(a.getRandomSeed(), d.getRandomSeed());
    // FNV-1a over the UTF-16 bytes of "X" (58 00), mixed with scale 10 and range ±1000.
    uint64_t h = 0xcbf29ce484222325ULL;
    h = (h ^ 0x58) * 0x100000001b3ULL;
    h = (h ^ 0x00) * 0x100000001b3ULL;
    const uint32_t expected = ((((10u << 8) ^ 1000u) << 8) ^ uint32_t(h >> 32) ^ uint32_t(-1000) ^ uint32_t(h));
    EXPECT_EQ(static_cast<uint32_t>(a.getRandomSeed()), expected);
}

TEST_F(NumberTest, CopyCompareAndLegacy)
{
    EffectItemNumber a(effect, L"X", 0, -100, 100, 0.1), b(effect, L"X", 0, -100, 100, 0.1);
    a.fromString("1,2,直線移動,3");
    EXPECT_FALSE(b.isEqual(a));
    b.copyFrom(a);
    EXPECT_TRUE(b.isEqual(a));
    const auto clone = a.clone();
    EXPECT_TRUE(clone->isEqual(a));
    b.curveParams = {std::nan("")};
    a.curveParams = {std::nan("")};
    EXPECT_FALSE(b.isEqual(a));

    Hooks::setTrackValueConverter([](std::string_view text) { return std::string(text) + ",直線移動,0"; });
    b.fromKmoString("1,2", L"X", L"effect", false);
    EXPECT_EQ(b.toString(), "1.0,2.0,直線移動,0");
    b.fromKmoString("3", L"X", L"effect", true);
    EXPECT_EQ(b.toString(), "3.0");
    Hooks::setTrackValueConverter({});
}

TEST_F(NumberTest, ApplyMovementSettings)
{
    EffectItemNumber n(effect, L"X", 0, -100, 100, 1);
    n.movement = &movements.get(L"補間移動");
    n.resizeValues(4);
    n.applyMovementSettings(2);
    EXPECT_EQ(n.flags, 3);
    n.movement = &movements.get(L"ランダム移動");
    n.applyMovementSettings(2);
    EXPECT_EQ(n.flags, EffectItemNumber::flagIgnoreMidPoints);
    EXPECT_EQ(n.values.size(), 2u);
    EXPECT_EQ(n.movementParams, std::vector<double>({15.0}));
    n.movementParams = {1, 2};
    EXPECT_EQ(n.getMovementParams(), std::vector<double>({15.0}));  // length differs: the defaults
}

}  // namespace

TEST_F(NumberTest, CopyingAMovementSetupSizesTheValuesAndCopiesHowTheyMove)
{
    EffectItemNumber source(effect, L"L", 1, 0, 100, 1);
    source.setMovement(movements.get(L"補間移動"));
    source.resizeValues(4);
    source.flags = EffectItemNumber::flagAcceleration | EffectItemNumber::flagIgnoreMidPoints;
    source.curveParams = {0.1, 0.2};
    source.movementParams = {3};
    struct Case {
        std::vector<int32_t> before, after;
    } cases[] = {
        {{5}, {5, 0, 0, 0}},
        {{5, 6, 7, 8, 9}, {5, 6, 7, 8}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        EffectItemNumber target(L"X", 0, -100, 100, 0.01);
        target.values = c.before;
        EffectItemNumber::copyMovementSetup(source, target);
        EXPECT_EQ(target.values, c.after);
        EXPECT_EQ(target.movement, source.movement);
        EXPECT_EQ(target.flags, source.flags);
        EXPECT_EQ(target.curveParams, source.curveParams);
        EXPECT_EQ(target.movementParams, source.movementParams);
        EXPECT_EQ(target.scale, 100);  // its own steps stay
    }
    // A number made without an effect is in no item list.
    EXPECT_EQ(effect.items.size(), 1u);
}
