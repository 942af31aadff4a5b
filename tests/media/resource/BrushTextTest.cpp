// Brushes from the style file, the shared stroke styles and the interface
// text formats with their cached measurements.
#include <gtest/gtest.h>

#include "DrawingFixture.h"
#include "media/resource/Brushes.h"
#include "media/resource/TextFormatList.h"

using namespace DrawingTest;
using namespace Platform::Draw;

namespace {

class Styled : public Drawing {
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        ASSERT_EQ(direct3D->d2dDevice->createDeviceContext(context), S_OK);
    }
    const char* styleText() const override
    {
        return "[Font]\nControl=20,Noto Sans CJK JP\nEditControl=14\nLog=12,Noto Sans Mono CJK JP\n"
               "[Color]\nList=ff0000,00ff00,0000ff\nOne=ffffff80\n";
    }
    std::shared_ptr<DeviceContext> context;
};

}  // namespace

TEST_F(Styled, ColourListsClampTheirIndexAndFadesStartTransparent)
{
    auto third = Resource::ColorBrush::create(*context, styleConfig, "List", 7);
    EXPECT_EQ(third->color().b, 1.0f);
    EXPECT_EQ(third->color().r, 0.0f);
    auto first = Resource::ColorBrush::create(*context, styleConfig, "List", 0);
    EXPECT_EQ(first->color().r, 1.0f);
    auto single = Resource::ColorBrush::create(*context, styleConfig, "One");
    EXPECT_NEAR(single->color().a, 128 / 255.0f, 1e-6f);

    auto gradient = Resource::GradientBrush::createFromStyle(*context, styleConfig, "List");
    ASSERT_EQ(gradient->stops().stops().size(), 2u);
    EXPECT_EQ(gradient->stops().stops()[0].color.r, 1.0f);
    EXPECT_EQ(gradient->stops().stops()[1].color.b, 1.0f);
    EXPECT_EQ(gradient->stops().extendMode(), ExtendMode::clamp);
    EXPECT_EQ(gradient->startPoint().x, 0.0f);
    EXPECT_EQ(gradient->endPoint().x, 0.0f);

    auto fade = Resource::GradientBrush::createFadeFromStyle(*context, styleConfig, "List", 0);
    const auto& stops = fade->stops().stops();
    EXPECT_EQ(stops[0].color.b, 1.0f);
    EXPECT_EQ(stops[0].color.a, 0.0f);
    EXPECT_EQ(stops[1].color.a, 1.0f);
    EXPECT_EQ(stops[1].position, 1.0f);

    const std::string text = failureText([&] { Resource::ColorBrush::create(*context, styleConfig, "Missing"); });
    EXPECT_NE(text.find("ini file parameter"), std::string::npos) << text;
}

TEST_F(Styled, TheSharedStrokeStylesAreMadeOnFirstUse)
{
    auto& styles = resources->strokeStyles;
    EXPECT_FALSE(styles.styles[2].get());
    const auto& round = styles.get(2);
    EXPECT_EQ(styles.get(2), round);
    EXPECT_EQ(round->properties().lineJoin, LineJoin::round);
    EXPECT_EQ(round->properties().startCap, CapStyle::round);
    EXPECT_EQ(styles.get(0)->dashes(), (std::vector<float>{3, 3}));
    EXPECT_EQ(styles.get(0)->properties().miterLimit, 10.0f);
    EXPECT_EQ(styles.get(1)->properties().dashStyle, DashStyle::dash);
    EXPECT_EQ(styles.get(3)->properties().lineJoin, LineJoin::bevel);
}

TEST_F(Styled, TextFormatsFollowTheStyleFileAndMeasureOnce)
{
    auto& formats = resources->textFormats;
    EXPECT_FALSE(formats[0].format.get());
    EXPECT_EQ(formats[0].getName(), L"Noto Sans CJK JP");
    EXPECT_EQ(formats[0].get()->fontSize(), 20.0f);
    EXPECT_EQ(formats[0].get()->wordWrapping(), Platform::Text::WordWrapping::noWrap);
    // Entry 1 is entry 0's family at 0.8 times its size.
    EXPECT_EQ(formats[1].getName(), L"Noto Sans CJK JP");
    EXPECT_EQ(formats[1].get()->fontSize(), 16.0f);
    // No family and no "DefaultFamily": the default family.
    EXPECT_EQ(formats[2].getName(), L"Yu Gothic UI");
    EXPECT_EQ(formats[9].getName(), L"Noto Sans Mono CJK JP");
    const std::string missing = failureText([&] { formats[3].get(); });
    EXPECT_NE(missing.find("ini file parameter"), std::string::npos) << missing;

    const float height = formats[0].getLineHeight();
    EXPECT_GT(height, 20.0f);
    formats[0].format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
        *slot = Resource::TextFormat::create(L"Noto Sans CJK JP", 60);
    });
    EXPECT_EQ(formats[0].getLineHeight(), height);  // cached
    EXPECT_EQ(formats[0].getTrimmingSign(), formats[0].getTrimmingSign());

    auto layout = Resource::TextLayout::create(L"あいう", 0, formats[0].get());
    const auto metrics = Resource::TextLayout::getMetrics(*layout);
    EXPECT_NEAR(metrics.width, 60.0f, 6.0f);  // three full-width characters of 20
    EXPECT_EQ(metrics.lineCount, 1u);
    // Another text into the same layout: measured anew, a lone surrogate replaced.
    const wchar_t text[] = {L'a', 0xD800, 0x1D11E, 0};
    Resource::TextLayout::setText(*layout, text, 3);
    EXPECT_EQ(layout->text(), "a\xEF\xBF\xBD\xF0\x9D\x84\x9E");
    EXPECT_LT(Resource::TextLayout::getMetrics(*layout).width, metrics.width);
}

TEST_F(Drawing, ADefaultFamilyReplacesTheMissingOne)
{
    System::IniFile style;
    style.loadMemory("[Font]\nControl=14\nDefaultFamily=Noto Serif CJK JP\n");
    Resource::TextFormatList formats(style);
    EXPECT_EQ(formats[0].getName(), L"Noto Serif CJK JP");
    EXPECT_EQ(formats[0].get()->fontSize(), 14.0f);
}
