// The still-image writers read back with libpng and libjpeg: transparency
// kept or dropped, the JPEG quality, the frame at the cursor, and the
// numbered sequences with their digit rule, extensions and the overwrite
// question.
#include <algorithm>

#include "core/StringConvert.h"
#include "output/ImageFileSave.h"
#include "platform/os/Files.h"
#include "tests/output/AviProbe.h"
#include "tests/output/OutputFixture.h"
#include "tests/support/TestImages.h"

using namespace OutputTest;

namespace {

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};

constexpr int32_t png = 1, jpeg = 2, sequence = 3;

class Images : public OutputFixture {
protected:
    template <class T>
    T& writer(int32_t index)
    {
        return static_cast<T&>(*service->plugins[index]);
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : Platform::Os::listDirectory(dir.path())) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(Images, PngKeepsOrDropsTransparency)
{
    sprite(0, 0, 0, red, 8, 8, -4, 0);  // the left half; the right half stays transparent
    for (int32_t transparent : {1, 0}) {
        SCOPED_TRACE(transparent);
        writer<Plugin::PngFileSave>(png).transparent = transparent;
        exportTo(png, dir.wfile(L"still.png"));
        const auto decoded = Fixtures::readPng(readBytes(dir.file("still.png")));
        ASSERT_EQ(decoded.picture.width, 16u);
        const uint8_t* left = decoded.picture.pixel(1, 4);
        const uint8_t* right = decoded.picture.pixel(14, 4);
        EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 0, 0, 255}));
        EXPECT_EQ(decoded.hasAlpha, transparent != 0);
        EXPECT_EQ(right[3], transparent ? 0 : 255);
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(Images, JpegFollowsItsQualityAndEveryStillIsTheCursorFrame)
{
    fill(0, 2, red);
    fill(3, 5, green, 1);
    struct Case {
        int32_t cursor, quality;
        int expectGreen;
    };
    const Case cases[] = {{4, 95, 1}, {1, 95, 0}, {50, 10, 1}};
    std::vector<size_t> sizes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        scene().cursorFrame = c.cursor;
        scene().frameRangeStart = 0;  // the selection is ignored
        scene().frameRangeEnd = 0;
        writer<Plugin::JpgFileSave>(jpeg).quality = c.quality;
        exportTo(jpeg, dir.wfile(L"still.jpg"));
        const std::string bytes = readBytes(dir.file("still.jpg"));
        sizes.push_back(bytes.size());
        const auto decoded = Fixtures::readJpeg(bytes);
        ASSERT_EQ(decoded.picture.width, 16u);
        const uint8_t* p = decoded.picture.pixel(8, 4);
        EXPECT_NEAR(p[0], c.expectGreen ? 0 : 254, 8);
        EXPECT_NEAR(p[1], c.expectGreen ? 255 : 0, 8);
    }
    EXPECT_LT(sizes[2], sizes[0]);
    EXPECT_EQ(notices, 0);
}

TEST_F(Images, SequencesNumberFromZeroWithTheDigitsOfTheirCount)
{
    struct Case {
        int32_t lastFrame, selectionStart, selectionEnd;
        const wchar_t* name;
        size_t files;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {119, -1, -1, L"shot.png", 120, "shot000.png", "shot119.png"},
        {98, -1, -1, L"shot.png", 99, "shot00.png", "shot98.png"},
        {99, 50, 59, L"shot.png", 10, "shot00.png", "shot09.png"},
        {0, -1, -1, L"shot.png", 1, "shot0.png", "shot0.png"},
        {2, -1, -1, L"shot.PNG", 3, "shot0.PNG", "shot2.PNG"},
        {2, -1, -1, L"shot.jpg", 3, "shot0.jpg", "shot2.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lastFrame));
        for (const auto& f : files()) Platform::Os::deleteFile(dir.file(f));
        scene().clear();
        fill(0, c.lastFrame, red);
        scene().frameRangeStart = c.selectionStart;
        scene().frameRangeEnd = c.selectionEnd;
        exportTo(sequence, dir.wfile(c.name));
        const auto names = files();
        ASSERT_EQ(names.size(), c.files);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        const std::string bytes = readBytes(dir.file(c.last));
        const auto decoded =
            std::string(c.last).ends_with(".jpg") ? Fixtures::readJpeg(bytes) : Fixtures::readPng(bytes);
        EXPECT_EQ(decoded.picture.width, 16u);
    }
    EXPECT_EQ(notices, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Images, AnUnsupportedExtensionAndARefusedOverwriteGoBackToTheDialog)
{
    fill(0, 9, red);
    answers = {dir.wfile(L"shot.jpeg"), L""};
    service->outputFile(sequence);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"対応していないファイル拡張子です"}));
    EXPECT_FALSE(service->currentFile);

    TestSupport::writeFile(dir.file("shot05.png"), "old");
    boxes.clear();
    boxAnswer = Platform::Ui::IdCancel;
    answers = {dir.wfile(L"shot.png"), L""};
    service->outputFile(sequence);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"同名のファイルが存在しています\n上書きしますか？"}));
    EXPECT_FALSE(service->currentFile);
    EXPECT_EQ(files(), (std::vector<std::string>{"shot05.png"}));

    boxes.clear();
    boxAnswer = Platform::Ui::IdOk;
    exportTo(sequence, dir.wfile(L"shot.png"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(files().size(), 10u);
    EXPECT_NE(readBytes(dir.file("shot05.png")), "old");
}

TEST_F(Images, SettingTextsAndTheStrip)
{
    auto& seq = writer<Plugin::SequentialFileSave>(sequence);
    seq.transparent = 0;
    seq.quality = 75;
    EXPECT_EQ(seq.getSettingText(), L"PNG透明色なし / JPEG品質:75");
    EXPECT_EQ(writer<Plugin::PngFileSave>(png).getSettingText(), L"PNGファイル(透過付き)");
    EXPECT_EQ(writer<Plugin::JpgFileSave>(jpeg).getSettingText(), L"JPEG品質:90");
    Plugin::setImageSettingHooks({nullptr,
                                  [](int32_t& q) {
                                      q = 40;
                                      return true;
                                  },
                                  nullptr});
    // After the settings button the strip shows the setting text alone.
    EXPECT_EQ(writer<Plugin::JpgFileSave>(jpeg).onSettingButton(), L"JPEG品質:40");
    Plugin::setImageSettingHooks({});
    fill(0, 9, red);
    EXPECT_EQ(writer<Plugin::JpgFileSave>(jpeg).getStripText(), L"16x8 / JPEG品質:40");
}
