#include "media/ImageService.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "resources/Resources.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using Fixtures::Picture;
using Fixtures::PngForm;
using Media::ImageService;

namespace {

std::string hresultText(const char* call, const char* code, const char* message, const char* place)
{
    return std::string(call) + "() failed.\n\n[Note]\nHRESULT: " + code + "\n" + message + "\n\n[Place]\n" + place +
           "()";
}

class ImageServiceTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<ImageService>(); }
    void TearDown() override { System::releaseInstance<ImageService>(); }

    std::wstring put(const std::string& name, const std::string& bytes)
    {
        TestSupport::writeFile(dir.file(name), bytes);
        return dir.wfile(System::String::utf8ToWide(name));
    }

    static std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    std::vector<std::string> folderContents() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    const ImageService& service() { return ImageService::get("test"); }
    TestSupport::TempDir dir;
};

TEST_F(ImageServiceTest, LoadsTheFirstFrameAsStraightRgbaWhateverTheName)
{
    const Picture p = Fixtures::gradient(5, 3);
    // A PNG named as a JPEG: the content decides.
    const std::wstring path = put("really-png.jpg", Fixtures::png(p, PngForm::Palette));
    int32_t format = 0;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(service().canLoadFile(path, format, width, height));
    EXPECT_EQ(format, 28);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    const auto image = service().loadFromFile(path);
    ASSERT_EQ(image->format, 28);
    EXPECT_EQ(image->pitch, 32u);
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint8_t>(image->row(y), image->row(y) + 20),
                  std::vector<uint8_t>(p.pixel(0, y), p.pixel(0, y) + 20));
}

TEST_F(ImageServiceTest, FailuresNameTheCallThePlaceAndTheCode)
{
    const Picture p = Fixtures::gradient(8, 8);
    const std::string png = Fixtures::png(p, PngForm::Rgb8);
    std::string lossless = Fixtures::jpeg(p, 80, false);
    lossless[lossless.find("\xFF\xC0") + 1] = '\xC3';
    const std::wstring text = put("notes.png", "no picture here");
    const std::wstring cut = put("cut.png", png.substr(0, png.size() - 30));
    const std::wstring odd = put("lossless.jpg", lossless);
    const std::wstring missing = dir.wfile(L"missing.png");
    const char* load = "Media::ImageService::loadFromFile";
    const char* probe = "Media::ImageService::canLoadFile";
    const char* decoder = "factory->CreateDecoderFromFilename";
    int32_t format;
    uint32_t w, h;
    EXPECT_EQ(errorOf([&] { service().loadFromFile(text); }),
              hresultText(decoder, "0x88982F50", "The component cannot be found.", load));
    EXPECT_EQ(errorOf([&] { service().canLoadFile(text, format, w, h); }),
              hresultText(decoder, "0x88982F50", "The component cannot be found.", probe));
    EXPECT_EQ(errorOf([&] { service().loadFromFile(missing); }),
              hresultText(decoder, "0x80070002", "The system cannot find the file specified.", load));
    EXPECT_EQ(errorOf([&] { service().loadFromFile(cut); }),
              hresultText("converter->CopyPixels", "0x88982F70", "The stream data is corrupt.", load));
    // Only a form without a conversion answers false.
    EXPECT_TRUE(service().canLoadFile(cut, format, w, h));
    EXPECT_FALSE(service().canLoadFile(odd, format, w, h));
    EXPECT_EQ(errorOf([&] { service().loadFromFile(odd); }),
              "IWICFormatConverter can not convert.\n\n[Place]\nMedia::ImageService::loadFromFile()");
}

TEST_F(ImageServiceTest, SavedPngAndJpegDecodeWithTheirLibrariesAt72Dpi)
{
    const Picture p = Fixtures::gradient(6, 4);
    std::vector<uint8_t> bgra(p.rgba.size());
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        bgra[i] = p.rgba[i + 2];
        bgra[i + 1] = p.rgba[i + 1];
        bgra[i + 2] = p.rgba[i];
        bgra[i + 3] = p.rgba[i + 3];
    }
    const std::wstring pngPath = dir.wfile(L"out.png");
    service().saveToFile(pngPath, bgra.data(), 6, 4, 24, ImageService::PixelFormat::BGRA32,
                         ImageService::ContainerFormat::Png, nullptr, nullptr);
    const auto png = Fixtures::readPng(TestSupport::readFile(dir.file("out.png")));
    EXPECT_EQ(png.picture.rgba, p.rgba);
    EXPECT_NEAR(png.dpiX, 72.0, 0.01);

    // JPEG through the image's own call, at two qualities.
    auto image = Media::ImageBuffer::create(88, 6, 4);
    for (uint32_t y = 0; y < 4; ++y) std::memcpy(image->row(y), bgra.data() + y * 24, 24);
    image->saveJpegFile(dir.wfile(L"high.jpg"), 95);
    image->saveJpegFile(dir.wfile(L"low.jpg"), 5);
    const std::string high = TestSupport::readFile(dir.file("high.jpg"));
    EXPECT_LT(TestSupport::readFile(dir.file("low.jpg")).size(), high.size());
    const auto jpeg = Fixtures::readJpeg(high);
    EXPECT_EQ(jpeg.dpiX, 72);
    EXPECT_EQ(jpeg.dpiY, 72);
    ASSERT_EQ(jpeg.picture.width, 6u);
    int worst = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(jpeg.picture.rgba[i + k]) - p.rgba[i + k]));
    EXPECT_LE(worst, 40);  // a tiny, busy picture: the colours must still be the picture's
    EXPECT_EQ(errorOf([&] { Media::ImageBuffer::create(28, 2, 2)->saveJpegFile(dir.wfile(L"x.jpg"), 90); }),
              "image format not supported.\n\n[Note]\ndxgi format = 28\n\n[Place]\nMedia::ImageBuffer::saveJpegFile()");
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"high.jpg", "low.jpg", "out.png"}));
}

TEST_F(ImageServiceTest, AFailedSaveKeepsTheOldFileAndLeavesNothingNew)
{
    const std::string old = "the previous picture";
    TestSupport::writeFile(dir.file("keep.png"), old);
    const uint8_t pixels[16] = {};
    const char* place = "Media::ImageService::saveToFile";
    const auto png = ImageService::ContainerFormat::Png;
    const auto bgra = ImageService::PixelFormat::BGRA32;
    EXPECT_EQ(
        errorOf([&] { service().saveToFile(dir.wfile(L"keep.png"), pixels, 0, 2, 8, bgra, png, nullptr, nullptr); }),
        hresultText("frame->SetSize", "0x88982F51", "The bitmap size is outside the valid range.", place));
    EXPECT_EQ(errorOf([&] {
                  service().saveToFile(dir.wfile(L"keep.png"), pixels, 2, 2, 8,
                                       static_cast<ImageService::PixelFormat>(99), png, nullptr, nullptr);
              }),
              "IWICFormatConverter can not convert.\n\n[Place]\nMedia::ImageService::saveToFile()");
    EXPECT_EQ(
        errorOf([&] { service().saveToFile(dir.wfile(L"keep.png"), pixels, 2, 2, 4, bgra, png, nullptr, nullptr); }),
        hresultText("factory->CreateBitmapFromMemory", "0x80070057", "The parameter is incorrect.", place));
    EXPECT_EQ(TestSupport::readFile(dir.file("keep.png")), old);
    EXPECT_EQ(errorOf([&] {
                  service().saveToFile(dir.wfile(L"no/such/folder/a.png"), pixels, 2, 2, 8, bgra, png, nullptr,
                                       nullptr);
              }),
              hresultText("stream->InitializeFromFilename", "0x80070003", "The system cannot find the path specified.",
                          place));
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"keep.png"}));
    // A good save replaces it.
    service().saveToFile(dir.wfile(L"keep.png"), pixels, 2, 2, 8, bgra, png, nullptr, nullptr);
    EXPECT_EQ(Fixtures::readPng(TestSupport::readFile(dir.file("keep.png"))).picture.width, 2u);
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"keep.png"}));
}

TEST_F(ImageServiceTest, ResourcesDecodeToPremultipliedBgra)
{
    const Resources::Resource* icon = Resources::find(L"Icon107");
    ASSERT_NE(icon, nullptr);
    const auto reference = Fixtures::readPng(std::string(reinterpret_cast<const char*>(icon->data), icon->size));
    const auto image = service().loadFromResource(L"Icon107");
    ASSERT_EQ(image->format, 87);
    ASSERT_EQ(image->width, reference.picture.width);
    bool translucent = false;
    for (uint32_t y = 0; y < image->height; ++y)
        for (uint32_t x = 0; x < image->width; ++x) {
            const uint8_t* c = reference.picture.pixel(x, y);
            const uint8_t* q = image->row(y) + x * 4;
            translucent |= c[3] != 0 && c[3] != 255;
            ASSERT_EQ(q[0], (c[2] * c[3] + 127) / 255);
            ASSERT_EQ(q[1], (c[1] * c[3] + 127) / 255);
            ASSERT_EQ(q[2], (c[0] * c[3] + 127) / 255);
            ASSERT_EQ(q[3], c[3]);
        }
    EXPECT_TRUE(translucent);
    EXPECT_EQ(
        errorOf([&] { service().loadFromResource(L"NoSuchIcon"); }),
        hresultText("FindResource", "0x80070716", "The specified resource name cannot be found in the image file.",
                    "Media::ImageService::loadFromResource"));
}

}  // namespace
