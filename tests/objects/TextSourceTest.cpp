// The text source through the render workers: its picture placed by the
// alignment's pivot, characters revealed over time, the length fit, script
// blocks (a test engine and the real Lua host), one object per character
// with its index, count and own time, the path layout, display names, drops
// and a font the list lacks. Pictures are checked against the text drawer's
// own picture placed where the pivot puts it; the square glyphs of the COLR
// test font keep every edge on whole pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/MovementDirectory.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "objects/Outputs.h"
#include "objects/TextSource.h"
#include "script/LuaHost.h"
#include "tests/objects/TextFonts.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Effect::TextInputEffect;
using RenderTest::Px;

constexpr float tolerance = 0.01f;

template <class Item>
Item& item(TextInputEffect& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(effect.findItem(name));
}

template <class Item>
Item& outputItem(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

// Records what each call of the object's filters saw.
class RecordingFilter : public RenderTest::TestEffect {
public:
    RecordingFilter() : TestEffect(L"記録", kindFilter, mediaVideo, "record", nullptr) {}
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override
    {
        seen.push_back({ctx.individualIndex, ctx.individualCount, ctx.individualFrameOffset, ctx.view.x, ctx.view.y,
                        ctx.view.rz, ctx.positionDone});
        return input;
    }
    struct Seen {
        int32_t index, count, frameOffset;
        float x, y, rz;
        bool positionDone;
    };
    std::vector<Seen> seen;
};

// Keeps the texture each image arrives on (so that none goes back to the
// pool to be handed out again) and, when asked, writes over the image.
class TextureFilter : public RenderTest::TestEffect {
public:
    TextureFilter() : TestEffect(L"記録", kindFilter, mediaVideo, "texture", nullptr) {}
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext&,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override
    {
        textures.push_back(input->texture);
        if (overwrite) {
            const float red[4] = {1, 0, 0, 1};
            input->clear(red);
        }
        return input;
    }
    std::vector<std::shared_ptr<Platform::Gpu::Texture2D>> textures;
    bool overwrite = false;
};

// Prints what a block asks for, counting its runs; a chunk with "fail" in it throws.
class TestEngine : public Effect::ScriptEffectEngine {
public:
    std::unique_ptr<Media::ResourceBuffer> runInput(Effect::ScriptEffect&, Render::ObjectContext&) noexcept override
    {
        return nullptr;
    }
    void runFilter(Effect::ScriptEffect&, Render::ObjectContext&, std::unique_ptr<Media::ResourceBuffer>&) override {}
    void runControl(Effect::ScriptEffect&, Render::ObjectContext&) override {}
    std::wstring runMessage(Effect::ScriptEffect& effect, Render::ObjectContext&, const std::string& chunk) override
    {
        chunks.push_back(chunk);
        effects.push_back(&effect);
        if (chunk.find("fail") != std::string::npos) throw std::runtime_error("[string]:1: unexpected symbol");
        return L"[" + System::String::utf8ToWide(chunk) + L"#" + std::to_wstring(chunks.size()) + L"]";
    }
    std::vector<std::string> chunks;
    std::vector<Effect::ScriptEffect*> effects;
};

class TextSource : public TextTest::Fonts, public RenderTest::RenderFixture {
protected:
    TextSource()
    {
        scene().width = 64;
        scene().height = 48;
        scene().videoRate = 30;
        scene().videoScale = 1;
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
    }
    ~TextSource() override
    {
        Edit::setBoxHook({});
        Effect::ScriptEffect::setEngineFinder({});
    }

    std::shared_ptr<TextInputEffect> text(const std::wstring& value, int32_t alignment = 0, double size = 20)
    {
        auto effect = std::make_shared<TextInputEffect>();
        auto& font = item<Effect::EffectItemFontSelect>(*effect, L"フォント");
        font.value = font.list->getValue(L"Toriva Colr Test");
        item<Effect::EffectItemText>(*effect, L"テキスト").text = value;
        item<Effect::EffectItemSelect>(*effect, L"文字揃え").value = alignment;
        item<Effect::EffectItemNumber>(*effect, L"サイズ").setValue(size, 0);
        return effect;
    }

    struct Picture {
        int32_t width = 0, height = 0;
        std::vector<Px> px;
        Px at(int x, int y) const
        {
            if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
            return px[static_cast<size_t>(y) * width + x];
        }
    };

    // The text drawer's own picture of the effect's text, all of it shown.
    Picture reference(TextInputEffect& effect)
    {
        auto drawing = effect.makeDrawing(item<Effect::EffectItemText>(effect, L"テキスト").text, nullptr);
        drawing->draw->drawText(nullptr);
        Picture p;
        p.width = drawing->draw->pictureWidth();
        p.height = drawing->draw->pictureHeight();
        std::unique_ptr<Media::ResourceBuffer> image;
        {
            Platform::Gpu::GpuLock lock;
            image = std::make_unique<Media::ResourceBuffer>(p.width, p.height);
        }
        drawing->draw->drawToBuffer(*image);
        std::vector<uint16_t> halves(static_cast<size_t>(p.width) * p.height * 4);
        {
            Platform::Gpu::GpuLock lock;
            Media::CpuAccessBuffer::readBack(image->texture, halves.data(), static_cast<uint32_t>(p.width) * 8);
        }
        for (size_t i = 0; i < halves.size(); i += 4)
            p.px.push_back({Half::toFloat(halves[i]), Half::toFloat(halves[i + 1]), Half::toFloat(halves[i + 2]),
                            Half::toFloat(halves[i + 3])});
        return p;
    }

    // Frame pixels that differ from the picture with its top left at (left, top).
    int mismatches(const Result& r, const Picture& p, int left, int top)
    {
        int wrong = 0;
        for (int y = 0; y < scene().height; ++y)
            for (int x = 0; x < scene().width; ++x) {
                const Px expected = p.at(x - left, y - top), got = at(r, x, y);
                for (int c = 0; c < 4; ++c) wrong += std::fabs(got[c] - expected[c]) > tolerance;
            }
        return wrong;
    }

    // Runs of inked pixels along a row.
    int inkRuns(const Result& r, int y)
    {
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < scene().width; ++x) {
            const bool ink = at(r, x, y)[3] > 0.5f;
            runs += ink && !inside;
            inside = ink;
        }
        return runs;
    }

    std::vector<std::wstring> boxes;
};

TEST_F(TextSource, PivotOfTheAlignmentIsTheObjectsPosition)
{
    struct Case {
        int32_t alignment;
        const wchar_t* text;
    };
    // Top-left of horizontal text, its centre, the bottom-left of a vertical block.
    int32_t start = 0;
    for (const Case c : {Case{0, L"BB"}, Case{4, L"BB\nB"}, Case{17, L"BB\nB"}}) {
        auto effect = text(c.text, c.alignment);
        const Picture p = reference(*effect);
        ASSERT_GT(p.width, 0);
        const Media::TextAlignment& a = Media::textAlignment(c.alignment);
        // Whole-pixel placement: half a pixel of X and Y makes up an odd side.
        const double x = a.anchorX == 0 && p.width % 2 ? 0.5 : 0, y = a.anchorY == 0 && p.height % 2 ? 0.5 : 0;
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        outputItem<Effect::EffectItemNumber>(*output, L"X").setValue(x - 3, 0);
        outputItem<Effect::EffectItemNumber>(*output, L"Y").setValue(y + 2, 0);
        place(0, start, start + 9, {effect, output});
        const Result r = renderFrame(start);
        start += 10;
        const int left = static_cast<int>(std::lround(32 + x - 3 - p.width * (a.anchorX + 0.5)));
        const int top = static_cast<int>(std::lround(24 + y + 2 - p.height * (a.anchorY + 0.5)));
        EXPECT_EQ(mismatches(r, p, left, top), 0) << "alignment " << c.alignment;
    }
}

TEST_F(TextSource, ATextThatOnlyMovesIsDrawnOnceAndAFilterWritingIntoItChangesNoLaterFrame)
{
    auto effect = text(L"BB");
    const Picture p = reference(*effect);
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    auto& x = outputItem<Effect::EffectItemNumber>(*output, L"X");
    place(0, 0, 9, {effect, output});
    const Media::TextAlignment& a = Media::textAlignment(0);
    // Whole-pixel placement, as above.
    const double hx = a.anchorX == 0 && p.width % 2 ? 0.5 : 0, hy = a.anchorY == 0 && p.height % 2 ? 0.5 : 0;
    outputItem<Effect::EffectItemNumber>(*output, L"Y").setValue(hy, 0);
    for (const auto& [frame, dx] : {std::pair{0, -3}, std::pair{1, 5}}) {
        x.setValue(hx + dx, 0);
        const int left = static_cast<int>(std::lround(32 + hx + dx - p.width * (a.anchorX + 0.5)));
        const int top = static_cast<int>(std::lround(24 + hy - p.height * (a.anchorY + 0.5)));
        EXPECT_EQ(mismatches(renderFrame(frame), p, left, top), 0) << "frame " << frame;
    }

    // The same text through a filter: one picture for both frames; a writer
    // gets a copy of its own, so the next frame is the text again.
    auto other = text(L"BB");
    auto filter = std::make_shared<TextureFilter>();
    place(1, 10, 19, {other, filter, std::make_shared<Effect::VideoOutputEffect>()});
    const Result first = renderFrame(10);
    renderFrame(11);
    ASSERT_EQ(filter->textures.size(), 2u);
    EXPECT_EQ(filter->textures[0], filter->textures[1]);
    filter->overwrite = true;
    renderFrame(12);
    filter->overwrite = false;
    EXPECT_EQ(renderFrame(13).pixels, first.pixels);
    // A new colour is a new picture.
    item<Effect::EffectItemColor>(*other, L"文字色").fromString("00ff00");
    renderFrame(14);
    EXPECT_NE(filter->textures.back(), filter->textures[0]);
}

TEST_F(TextSource, CharactersAppearAtTheSpeedAndTheLengthFitsTheirTime)
{
    scene().width = 128;
    auto effect = text(L"BBBBBBBBBB", 0, 10);
    item<Effect::EffectItemNumber>(*effect, L"表示速度").setValue(2, 0);
    item<Effect::EffectItemCheck>(*effect, L"オブジェクトの長さを自動調節").value = true;
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    outputItem<Effect::EffectItemNumber>(*output, L"X").setValue(-60, 0);
    auto object = place(0, 0, 9, {effect, output});

    // The text's change fits the object to 10 characters at 2 a second: 150 frames at 30 fps.
    Effect::EffectBase::NotifyParam param;
    param.code = 1;
    param.object = object;
    param.item = &item<Effect::EffectItemText>(*effect, L"テキスト");
    EXPECT_TRUE(effect->command(param));
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end, 149);
    scene().updateLayers();

    // The first at once, then one every half second; the picture keeps the whole text's size.
    const Picture p = reference(*effect);
    const int row = static_cast<int>(24 + p.height / 2);
    for (const auto& [frame, shown] :
         std::vector<std::pair<int, int>>{{0, 1}, {14, 1}, {15, 2}, {44, 3}, {45, 4}, {149, 10}})
        EXPECT_EQ(inkRuns(renderFrame(frame), row), shown) << "frame " << frame;

    // An edge drag fits again: dragging the start keeps the end.
    object->start = 200;
    object->end = 210;
    param.code = 4;
    EXPECT_TRUE(effect->command(param));
    EXPECT_EQ(object->start, 61);
    EXPECT_EQ(object->end, 210);

    // Only a fixed speed on an object without mid points is fitted, and only with the check on.
    item<Effect::EffectItemNumber>(*effect, L"表示速度").setMovement(*Effect::MovementDirectory::linearSpeed());
    param.code = 5;
    EXPECT_FALSE(effect->command(param));
    item<Effect::EffectItemNumber>(*effect, L"表示速度").setMovement(*Effect::MovementDirectory::noMovePointer());
    item<Effect::EffectItemCheck>(*effect, L"オブジェクトの長さを自動調節").value = false;
    EXPECT_FALSE(effect->command(param));
    EXPECT_EQ(object->start, 61);
}

TEST_F(TextSource, ScriptBlocksAreReplacedByWhatTheyPrint)
{
    auto engine = std::make_shared<TestEngine>();
    Effect::ScriptEffect::setEngineFinder([engine](const std::wstring&) { return engine; });
    auto effect = text(L"");
    Render::ObjectContext ctx;
    struct Case {
        std::wstring text, expanded;
        std::vector<std::string> chunks;
    };
    const std::vector<Case> cases = {
        {L"plain", L"plain", {}},
        {L"A<?=1+2?>B", L"A[mes(1+2)#1]B", {"mes(1+2)"}},
        // Both copies of a block show the first run's text.
        {L"<?=n?>-<?=n?>", L"[mes(n)#1]-[mes(n)#1]", {"mes(n)", "mes(n)"}},
        {L"x<?a = 1\nb = 2?>y", L"x[a = 1\nb = 2#1]y", {"a = 1\nb = 2"}},
        {L"<?<?=1?>", L"[<?=1#1]", {"<?=1"}},
        {L"<?"
         L"?>|<?",
         L"[#1]|<?",
         {""}},
        {L"open <?=1", L"open <?=1", {}},
        {L"日本<?=\"語\"?>", L"日本[mes(\"語\")#1]", {"mes(\"語\")"}},
    };
    for (const Case& c : cases) {
        engine->chunks.clear();
        EXPECT_EQ(effect->expandScript(ctx, c.text), c.expanded) << System::String::wideToUtf8(c.text);
        EXPECT_EQ(engine->chunks, c.chunks) << System::String::wideToUtf8(c.text);
    }
    ASSERT_FALSE(engine->effects.empty());
    EXPECT_EQ(engine->effects.front(), effect.get());

    // A failing block disappears and is logged; the rest of the text stays.
    {
        TestSupport::LogCapture log;
        engine->chunks.clear();
        EXPECT_EQ(effect->expandScript(ctx, L"a<?fail?>b<?=2?>"), L"ab[mes(2)#2]");
        EXPECT_TRUE(
            log.contains("WARN", "Effect::TextInput::expandScript", "script exception: [string]:1: unexpected symbol"));
    }
    // Without an engine every block is logged and expands to nothing.
    Effect::ScriptEffect::setEngineFinder({});
    TestSupport::LogCapture log;
    EXPECT_EQ(effect->expandScript(ctx, L"a<?=1?>b"), L"ab");
    EXPECT_TRUE(
        log.contains("WARN", "Effect::TextInput::expandScript", "script exception: script engine not available."));
}

TEST_F(TextSource, BlocksRunOnTheLuaHost)
{
    auto lua = std::make_shared<Plugin::LuaJitScript>();
    Effect::ScriptEffect::setEngineFinder([lua](const std::wstring&) { return lua; });
    auto effect = text(L"");
    Render::ObjectContext ctx;
    TestSupport::LogCapture log;
    // What a block prints replaces it, in UTF-8 both ways; one that prints nothing leaves nothing.
    EXPECT_EQ(effect->expandScript(ctx, L"a<?=1+2?>b"), L"a3b");
    EXPECT_EQ(effect->expandScript(ctx, L"<?mes(\"日本\") mes(\"語\")?>!"), L"日本語!");
    EXPECT_EQ(effect->expandScript(ctx, L"a<?local x = 1?>b"), L"ab");
    EXPECT_EQ(log.count("WARN"), 0u);
    // One that does not compile is logged.
    EXPECT_EQ(effect->expandScript(ctx, L"a<?=1 +?>b"), L"ab");
    ASSERT_EQ(log.count("WARN"), 1u);
    bool found = false;
    for (const auto& line : log.lines)
        found = found || (line.type == "WARN" && line.place == "Effect::TextInput::expandScript" &&
                          line.text.rfind("script exception: ", 0) == 0);
    EXPECT_TRUE(found);
}

TEST_F(TextSource, EachCharacterIsAnObjectOfItsOwn)
{
    auto whole = text(L"BBB", 0, 10);
    const Picture p = reference(*whole);
    auto effect = text(L"BBB", 0, 10);
    item<Effect::EffectItemCheck>(*effect, L"文字毎に個別オブジェクト").value = true;
    item<Effect::EffectItemNumber>(*effect, L"表示速度").setValue(1, 0);
    auto filter = std::make_shared<RecordingFilter>();
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    outputItem<Effect::EffectItemNumber>(*output, L"X").setValue(-20, 0);
    place(0, 0, 99, {effect, output, filter});

    // At 2 s all three show, in the places of the whole picture; each began its own time when it appeared.
    const Result r = renderFrame(60);
    EXPECT_EQ(mismatches(r, p, 32 - 20, 24), 0);
    ASSERT_EQ(filter->seen.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(filter->seen[i].index, i);
        EXPECT_EQ(filter->seen[i].count, 3);
        EXPECT_EQ(filter->seen[i].frameOffset, 30 * i);
        EXPECT_FALSE(filter->seen[i].positionDone);
    }

    // At 1 s the third is not there yet; the count stays the text's.
    filter->seen.clear();
    renderFrame(30);
    ASSERT_EQ(filter->seen.size(), 2u);
    EXPECT_EQ(filter->seen[1].count, 3);
}

TEST_F(TextSource, CharactersFollowTheMotionPath)
{
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
    };
    int32_t start = 0;
    for (const Case& c : {Case{"left to right", -20, 0, 20, 0}, Case{"diagonal", -20, -10, 20, 10}}) {
        auto effect = text(L"BBBB", 0, 10);
        item<Effect::EffectItemCheck>(*effect, L"文字毎に個別オブジェクト").value = true;
        item<Effect::EffectItemCheck>(*effect, L"移動座標上に表示").value = true;
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        for (const auto& [name, a, b] : {std::tuple{L"X", c.x0, c.x1}, std::tuple{L"Y", c.y0, c.y1}}) {
            auto& number = outputItem<Effect::EffectItemNumber>(*output, name);
            number.setMovement(*Effect::MovementDirectory::linearSpeed());
            number.resizeValues(2);
            number.setValue(a, 0);
            number.setValue(b, 1);
        }
        auto filter = std::make_shared<RecordingFilter>();
        place(0, start, start + 100, {effect, output, filter});
        renderFrame(start);
        start += 101;

        // Where the characters lie in the text block.
        auto drawing = effect->makeDrawing(L"BBBB", nullptr);
        Media::TextDraw& draw = *drawing->draw;
        draw.drawText(nullptr);
        const double W = draw.pictureWidth();
        draw.recordCharacters = true;
        std::unique_ptr<Media::ResourceBuffer> atlas;
        {
            Platform::Gpu::GpuLock lock;
            atlas = std::make_unique<Media::ResourceBuffer>(draw.atlasPixelWidth(), draw.atlasPixelHeight());
        }
        draw.drawToBuffer(*atlas);
        struct Cell {
            float x, y;
            uint32_t w;
        };
        std::vector<Cell> cells;
        draw.splitCharacters(
            *atlas, [&](std::unique_ptr<Media::ResourceBuffer> image, int32_t, float, float x, float y, float) {
                cells.push_back({x, y, image->width});
            });
        ASSERT_EQ(filter->seen.size(), 4u) << c.what;
        const double b = std::atan2(c.y1 - c.y0, c.x1 - c.x0);
        for (size_t i = 0; i < 4; ++i) {
            const auto& seen = filter->seen[i];
            // The path's point at the character's place along the text, and the offset across it turned with it.
            const double d = cells[i].x / W;
            const double px = c.x0 + (c.x1 - c.x0) * d, py = c.y0 + (c.y1 - c.y0) * d;
            const double across = cells[i].y;  // alignment 0: the block's top lies on the path
            EXPECT_NEAR(seen.x, px - std::sin(b) * across, 0.05) << c.what << " " << i;
            EXPECT_NEAR(seen.y, py + std::cos(b) * across, 0.05) << c.what << " " << i;
            EXPECT_NEAR(seen.rz, b * 57.295776, 1e-3) << c.what << " " << i;
            EXPECT_TRUE(seen.positionDone);
        }
    }
}

TEST_F(TextSource, DisplayNamesShortenAndShowLineBreaks)
{
    auto effect = text(L"");
    auto& value = item<Effect::EffectItemText>(*effect, L"テキスト").text;
    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.item = &item<Effect::EffectItemText>(*effect, L"テキスト");
    struct Case {
        std::wstring text, shown;
    };
    const std::wstring hundred(100, L'x');
    const std::vector<Case> cases = {
        {L"", L"テキスト"},
        {L"hello", L"hello"},
        {hundred, hundred},
        {std::wstring(150, L'y'), std::wstring(100, L'y') + L"..."},
        {L"two\nlines", L"two\u23CElines"},
        {L"tab\there", L"tab here"},
        // Limits count UTF-16 units, and a pair is never cut in half.
        {std::wstring(99, L'z') + L"\U0001F600", std::wstring(99, L'z') + L"..."},
        {std::wstring(98, L'z') + L"\U0001F600", std::wstring(98, L'z') + L"\U0001F600"},
    };
    for (const Case& c : cases) {
        value = c.text;
        effect->command(changed);
        EXPECT_EQ(effect->getDisplayName(), c.shown) << System::String::wideToUtf8(c.text);
    }
    // A shortened name is kept until the text's change is notified.
    value = L"a\nb";
    effect->command(changed);
    EXPECT_EQ(effect->getDisplayName(), L"a\u23CEb");
    value = L"c\nd";
    EXPECT_EQ(effect->getDisplayName(), L"a\u23CEb");
    effect->command(changed);
    EXPECT_EQ(effect->getDisplayName(), L"c\u23CEd");
}

TEST_F(TextSource, DropsVisibilityAndThePerCharacterCheck)
{
    auto effect = text(L"old");
    EXPECT_TRUE(effect->isDropFileSupported(L"/a/notes.TXT"));
    EXPECT_FALSE(effect->isDropFileSupported(L"/a/notes.txt.png"));
    EXPECT_FALSE(effect->isDropFileSupported(L"/a/txt"));

    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("notes.txt"), "読み込み\nline");
    Effect::EffectBase::NotifyParam drop;
    drop.code = 2;
    drop.path = dir.wfile(L"notes.txt");
    EXPECT_TRUE(effect->command(drop));
    EXPECT_EQ(item<Effect::EffectItemText>(*effect, L"テキスト").text, L"読み込み\nline");
    EXPECT_EQ(effect->getDisplayName(), L"読み込み\u23CEline");

    // An unreadable file changes nothing and says so.
    drop.path = dir.wfile(L"missing.txt");
    EXPECT_FALSE(effect->command(drop));
    EXPECT_EQ(item<Effect::EffectItemText>(*effect, L"テキスト").text, L"読み込み\nline");
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"ファイルの読み込みに失敗しました"});

    // The path check is offered only with one object per character.
    auto& perCharacter = item<Effect::EffectItemCheck>(*effect, L"文字毎に個別オブジェクト");
    auto& onPath = item<Effect::EffectItemCheck>(*effect, L"移動座標上に表示");
    EXPECT_FALSE(onPath.shown);
    perCharacter.value = true;
    effect->updateItemState();
    EXPECT_TRUE(onPath.shown);
    Edit::UpdateSection scope;
    Effect::EffectBase::NotifyParam check;
    check.code = 1;
    check.scope = &scope;
    check.item = &perCharacter;
    EXPECT_TRUE(effect->command(check));
    EXPECT_TRUE(scope.rebuildSettingPanel && scope.refreshTimeSetting && scope.refreshColorSetting &&
                scope.refreshTextSetting);

    // The button row of the catalogue reaches the items.
    const auto& decoration = dynamic_cast<Effect::EffectItemSelectButton&>(*effect->findItem(L"文字装飾"));
    const auto& italic = dynamic_cast<Effect::EffectItemCheckButton&>(*effect->findItem(L"I"));
    EXPECT_FLOAT_EQ(decoration.rowStart, 0.0f);
    EXPECT_FLOAT_EQ(decoration.rowEnd, 0.4f);
    EXPECT_FLOAT_EQ(italic.rowStart, 0.9f);
    EXPECT_FLOAT_EQ(italic.rowEnd, 1.0f);
}

TEST_F(TextSource, AFontTheListLacksDrawsInTheDefaultFontWithOneWarning)
{
    auto effect = text(L"BB");
    auto& font = item<Effect::EffectItemFontSelect>(*effect, L"フォント");
    font.value = 100000;
    place(0, 0, 9, {effect, std::make_shared<Effect::VideoOutputEffect>()});
    TestSupport::LogCapture log;
    size_t inked = 0;
    for (int32_t frame : {0, 1}) {
        const Result r = renderFrame(frame);
        for (const Px& px : r.pixels) inked += px[3] > 0.5f;
    }
    EXPECT_GT(inked, 0u);
    EXPECT_EQ(log.count("WARN"), 1u);
    EXPECT_TRUE(log.contains("WARN", "Effect::TextInput::inputVideo",
                             "font 100000 is not in the font list; the default font is used"));
    EXPECT_EQ(font.value, 100000);
}

}  // namespace
