// Built-in figures and SVG figures drawn into GPU images: the shapes filled
// and outlined, the size and line-width rules, the recolouring of
// single-colour SVG files and the refusal of hostile ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "DrawingFixture.h"
#include "effect/EffectItemComboFile.h"
#include "media/resource/FigureList.h"
#include "media/resource/SvgDocument.h"
#include "tests/support/TestSupport.h"

using namespace DrawingTest;

namespace {

const float red[4] = {1, 0, 0, 1};

class Figures : public Drawing {
protected:
    Resource::FigureList& figures() { return resources->figureList; }
    std::vector<Px> draw(int32_t index, uint32_t w, uint32_t h, const float color[4], float lineWidth, bool round,
                         Resource::FigureList::SceneSize scene = {320, 180})
    {
        auto image = figures().createImage(index, scene, w, h, color, lineWidth, round);
        EXPECT_TRUE(image) << index;
        if (!image) return {};
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        return pixels(*image);
    }
    std::wstring svgFile(const std::string& name, const std::string& text)
    {
        const std::string path = dir.file(name);
        TestSupport::writeFile(path, text);
        return System::String::utf8ToWide(path);
    }
    std::vector<Px> drawSvg(const std::wstring& path, uint32_t w, uint32_t h, const float color[4])
    {
        auto image = Media::SvgDocument::createImage(path, w, h, color, 0);
        EXPECT_TRUE(image);
        return image ? pixels(*image) : std::vector<Px>{};
    }
    static void expectPx(const Px& actual, const Px& expected, float tolerance, const std::string& what)
    {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
    }
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(Figures, TheListOffersTheBuiltInShapesByName)
{
    const wchar_t* names[] = {L"背景", L"円", L"四角形", L"三角形", L"五角形", L"六角形", L"星型", L"ハート"};
    ASSERT_EQ(figures().count(), 8);  // the test's figure folder is empty
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(figures().entries[i].name, names[i]);
        EXPECT_EQ(figures().names->getValue(names[i]), i);
    }
    EXPECT_EQ(Effect::EffectItemFigureSelect::getFigureList(), figures().names);
}

TEST_F(Figures, BadIndexesAndZeroSizesGiveNoImage)
{
    const Resource::FigureList::SceneSize scene{64, 36};
    EXPECT_FALSE(figures().createImage(-1, scene, 10, 10, red, 4, false));
    EXPECT_FALSE(figures().createImage(figures().count(), scene, 10, 10, red, 4, false));
    EXPECT_FALSE(figures().createImage(1, scene, 0, 10, red, 4, false));
    EXPECT_FALSE(figures().createImage(1, scene, 10, 0, red, 4, false));
    EXPECT_FALSE(figures().createMaskImage(-1, scene, 10, 10));
    EXPECT_FALSE(figures().createImage(0, {0, 36}, 10, 10, red, 4, false));  // a background of a sizeless scene
}

TEST_F(Figures, EveryShapeFillsItsMiddleAndItsOutlineLeavesItOpen)
{
    const Px premultipliedRed{1, 0, 0, 1};
    for (int32_t i = 0; i < 8; ++i) {
        const std::string name = System::String::wideToUtf8(figures().entries[i].name);
        const uint32_t w = i == 0 ? 64 : 48, h = i == 0 ? 36 : 48;  // the background takes the scene size
        const auto filled = draw(i, w, h, red, 65536, false, {64, 36});

        dump(filled, w, h, "figure " + std::to_string(i) + " filled");
        expectPx(filled[(h / 2) * w + w / 2], premultipliedRed, 0.01f, name + " filled middle");
        const auto outlined = draw(i, w, h, red, 3, false, {64, 36});
        dump(outlined, w, h, "figure " + std::to_string(i) + " outlined");
        expectPx(outlined[(h / 2) * w + w / 2], {}, 0.01f, name + " outlined middle");
        float most = 0;
        for (const Px& p : outlined) most = std::max(most, p.a);
        EXPECT_GT(most, 0.99f) << name << " has an outline";
    }
}

TEST_F(Figures, RectanglesTooThickToOutlineAreAPremultipliedClear)
{
    const float halfRed[4] = {1, 0, 0, 0.5f};
    // 2 x 25 reaches the height of 50: a plain clear, premultiplied.
    const auto clear = draw(2, 100, 50, halfRed, 25, false);
    for (size_t i = 0; i < clear.size(); i += 97) expectPx(clear[i], {0.5f, 0, 0, 0.5f}, 0.002f, "cleared");
    // 24: an outline 24 wide on the box inset by 12 leaves rows 24 and 25 open.
    const auto outline = draw(2, 100, 50, red, 24, false);
    EXPECT_NEAR(outline[24 * 100 + 50].a, 0, 0.01f);
    EXPECT_NEAR(outline[10 * 100 + 50].a, 1, 0.01f);
    EXPECT_NEAR(outline[25 * 100 + 10].a, 1, 0.01f);
    // A half-transparent square drawn as a shape comes out the same.
    const auto drawn = draw(3, 40, 40, halfRed, 65536, false);
    expectPx(drawn[20 * 40 + 20], {0.5f, 0, 0, 0.5f}, 0.01f, "filled triangle");
    // The mask: alpha 1 inside, in the mask format.
    auto mask = figures().createMaskImage(1, {}, 20, 20);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format, 65);
    EXPECT_NEAR(pixels(*mask)[10 * 20 + 10].a, 1, 0.01f);
}

TEST_F(Figures, CirclesSitOnHalfPixelsAndThickRoundOutlinesAreLimited)
{
    // 101 x 101 is drawn on (0.5, 0.5, 100, 100): each edge pixel half covered.
    const auto circle = draw(1, 101, 101, red, 65536, false);
    for (const auto& [x, y] : {std::pair{0, 50}, {100, 50}, {50, 0}, {50, 100}})
        EXPECT_NEAR(circle[y * 101 + x].a, 0.5f, 0.1f) << x << "," << y;
    EXPECT_NEAR(circle[50 * 101 + 50].a, 1, 0.01f);
    // A star 100 wide with round corners and line width 1000: the stroke is
    // limited to m = sin(pi/10) x 100 = 30.9 on an inset shape of no size, a
    // round dot of radius 15.45 in the middle.
    const auto star = draw(6, 100, 100, red, 1000, true);
    dump(star, 100, 100, "star round 1000");
    EXPECT_NEAR(star[50 * 100 + 50].a, 1, 0.01f);
    EXPECT_NEAR(star[40 * 100 + 50].a, 1, 0.01f);
    EXPECT_NEAR(star[30 * 100 + 50].a, 0, 0.01f);
    // Without round corners the same line width fills the star.
    const auto filledStar = draw(6, 100, 100, red, 1000, false);
    EXPECT_NEAR(filledStar[10 * 100 + 50].a, 1, 0.05f);  // the top arm
}

TEST_F(Figures, SvgFiguresIgnoreLineWidthAndRoundCornersAndTheBackgroundTakesTheSceneSize)
{
    const auto path = svgFile("box.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                              "<rect x='2' y='2' width='6' height='6' fill='#ff0000'/></svg>");
    Resource::FigureList list;
    list.load(resources->pathData, System::String::utf8ToWide(dir.file("*.svg")));
    ASSERT_EQ(list.count(), 9);
    EXPECT_EQ(list.entries[8].name, L"box");
    auto thin = list.createImage(8, {}, 40, 40, red, 1, false);
    auto thick = list.createImage(8, {}, 40, 40, red, 30, true);
    ASSERT_TRUE(thin && thick);
    const auto a = pixels(*thin), b = pixels(*thick);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].a, b[i].a) << i;
    EXPECT_NEAR(a[20 * 40 + 20].a, 1, 0.01f);
    EXPECT_NEAR(a[2 * 40 + 2].a, 0, 0.01f);

    auto background = figures().createImage(0, {32, 18}, 500, 500, red, 2, false);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->width, 32u);
    EXPECT_EQ(background->height, 18u);
}

TEST_F(Figures, SingleColourSvgFilesTakeTheChosenColour)
{
    const float blue[4] = {0, 0, 1, 1};
    struct Case {
        const char* name;
        const char* body;
        Px left, right;  // at (8, 16) and (24, 16)
    };
    const Case cases[] = {
        {"every fill red",
         "<rect width='16' height='32' fill='red'/><rect x='16' width='16' height='32' fill='#f00'/>",
         {0, 0, 1, 1},
         {0, 0, 1, 1}},
        {"red and green keep their colours",
         "<rect width='16' height='32' fill='#ff0000'/><rect x='16' width='16' height='32' fill='#00ff00'/>",
         {1, 0, 0, 1},
         {0, 1, 0, 1}},
        {"no colour fill at all",
         "<rect width='16' height='32'/><g><rect x='16' width='16' height='32'/></g>",
         {0, 0, 1, 1},
         {0, 0, 1, 1}},
        {"a fill's own opacity is kept",
         "<rect width='16' height='32' fill='rgba(255,0,0,0.5)'/><rect x='16' width='16' height='32' fill='red'/>",
         {0, 0, 0.5f, 0.5f},
         {0, 0, 1, 1}},
        {"a fill in the style attribute counts",
         "<rect width='16' height='32' style='stroke:none;fill:#ff0000'/>"
         "<rect x='16' width='16' height='32' fill='#ff0000'/>",
         {0, 0, 1, 1},
         {0, 0, 1, 1}},
        {"references and none are not colours",
         "<defs><linearGradient id='g'><stop offset='0' stop-color='#0f0'/></linearGradient></defs>"
         "<rect width='16' height='32' fill='url(#g)'/><rect x='16' width='16' height='32' fill='red'/>",
         {0, 1, 0, 1},
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto path = svgFile("case.svg", std::string("<svg xmlns='http://www.w3.org/2000/svg' width='32' "
                                                          "height='32' viewBox='0 0 32 32'>") +
                                                  c.body + "</svg>");
        const auto px = drawSvg(path, 32, 32, blue);
        ASSERT_EQ(px.size(), 32u * 32u) << c.name;
        dump(px, 32, 32, std::string("svg ") + c.name);
        expectPx(px[16 * 32 + 8], c.left, 0.01f, std::string(c.name) + " left");
        expectPx(px[16 * 32 + 24], c.right, 0.01f, std::string(c.name) + " right");
    }
}

TEST_F(Figures, SvgSizesFollowTheImage)
{
    const float white[4] = {1, 1, 1, 1};
    // Its own size of 10 is replaced by the image's 200 x 100.
    const auto sized = svgFile("sized.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' "
                               "viewBox='0 0 10 10' preserveAspectRatio='none'>"
                               "<rect width='10' height='10'/></svg>");
    const auto a = drawSvg(sized, 200, 100, white);
    ASSERT_EQ(a.size(), 200u * 100u);
    EXPECT_NEAR(a[90 * 200 + 190].a, 1, 0.01f);
    // Without a size the view box is laid out in the image (centred, kept in
    // proportion): 100 x 100 in the middle of 200 x 100.
    const auto unsized = svgFile("unsized.svg",
                                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                 "<rect width='10' height='10'/></svg>");
    const auto b = drawSvg(unsized, 200, 100, white);
    ASSERT_EQ(b.size(), 200u * 100u);
    EXPECT_NEAR(b[50 * 200 + 100].a, 1, 0.01f);
    EXPECT_NEAR(b[50 * 200 + 20].a, 0, 0.01f);
    EXPECT_NEAR(b[50 * 200 + 180].a, 0, 0.01f);
}

TEST_F(Figures, UnreadableAndHostileSvgFilesGiveNothing)
{
    const float white[4] = {1, 1, 1, 1};
    EXPECT_TRUE(Media::SvgDocument::canLoadFile(L"a/b.SVG"));
    EXPECT_TRUE(Media::SvgDocument::canLoadFile(L"a\\b.svg"));
    EXPECT_FALSE(Media::SvgDocument::canLoadFile(L"b.svgz"));
    const std::wstring missing = System::String::utf8ToWide(dir.file("missing.svg"));
    EXPECT_FALSE(Media::SvgDocument::isValidFile(missing));
    EXPECT_FALSE(Media::SvgDocument::createImage(missing, 16, 16, white, 0));
    const std::string text = failureText([&] { Media::SvgDocument document(missing); });
    EXPECT_NE(text.find("SHCreateStreamOnFileEx() failed."), std::string::npos) << text;

    const char* hostile[] = {
        // An entity bomb: each level ten times the one below.
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
        "<svg xmlns='http://www.w3.org/2000/svg'><text>&f;&f;&f;&f;</text></svg>",
        // An external entity naming a local file.
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
        "<svg xmlns='http://www.w3.org/2000/svg'><text>&x;</text></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10'",  // broken
        "<html><body/></html>",                                      // not SVG
        "",
    };
    for (const char* body : hostile) {
        const auto path = svgFile("hostile.svg", body);
        EXPECT_FALSE(Media::SvgDocument::isValidFile(path)) << body;
        EXPECT_FALSE(Media::SvgDocument::createImage(path, 16, 16, white, 0)) << body;
    }
    // A document type that only names the SVG DTD is fine.
    const auto plain = svgFile("plain.svg",
                               "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                               "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
                               "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'>"
                               "<rect width='4' height='4'/></svg>");
    EXPECT_TRUE(Media::SvgDocument::isValidFile(plain));
    // A picture naming a file beside it is not loaded: there is no base file.
    TestSupport::writeFile(dir.file("other.svg"),
                           "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'>"
                           "<rect width='4' height='4' fill='red'/></svg>");
    const auto linking = svgFile("linking.svg",
                                 "<svg xmlns='http://www.w3.org/2000/svg' "
                                 "xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 4 4'>"
                                 "<image width='4' height='4' xlink:href='other.svg'/></svg>");
    const auto px = drawSvg(linking, 8, 8, white);
    ASSERT_EQ(px.size(), 64u);
    for (const Px& p : px) ASSERT_EQ(p.a, 0.0f);
}
