// The reference compositions' inputs at the small size: the same seed gives
// the same bytes, and the editor's own readers open each file with the
// pictures and sound the generator meant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench/compositions/CompositionInputs.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "platform/imaging/Imaging.h"
#include "plugin/AviFileReader.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/WaveFileReader.h"
#include "tests/support/TestSupport.h"

namespace {

using BenchInputs::Sizes;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const char* const inputNames[] = {"photo.png",   "sprite1.png", "sprite2.png", "sprite3.png",
                                  "sprite4.png", "music.wav",   "tone.wav",    "movie.avi"};

class CompositionInputsTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<Plugin::ScratchBuffers>(); }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    std::vector<uint8_t> decodePng(const std::string& name, int width, int height)
    {
        Platform::Imaging::Decoder decoder;
        EXPECT_FALSE(Platform::Imaging::failed(decoder.openFile(dir.file(name)))) << name;
        EXPECT_EQ(decoder.info().width, static_cast<uint32_t>(width)) << name;
        EXPECT_EQ(decoder.info().height, static_cast<uint32_t>(height)) << name;
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        EXPECT_FALSE(Platform::Imaging::failed(decoder.decode(rgba.data(), static_cast<size_t>(width) * 4))) << name;
        return rgba;
    }

    Sizes sizes = Sizes::small();
    TestSupport::TempDir dir;
};

TEST_F(CompositionInputsTest, SameSeedSameBytesOtherSeedOtherPictures)
{
    ASSERT_EQ(BenchInputs::writeAll(dir.file("a"), sizes), "");
    ASSERT_EQ(BenchInputs::writeAll(dir.file("b"), sizes), "");
    auto other = sizes;
    other.seed = 2;
    ASSERT_EQ(BenchInputs::writeAll(dir.file("c"), other), "");
    for (const char* name : inputNames) {
        SCOPED_TRACE(name);
        const auto a = bytesOf(dir.file("a/") + name);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, bytesOf(dir.file("b/") + name));
    }
    EXPECT_NE(bytesOf(dir.file("a/photo.png")), bytesOf(dir.file("c/photo.png")));
    EXPECT_NE(bytesOf(dir.file("a/movie.avi")), bytesOf(dir.file("c/movie.avi")));
}

TEST_F(CompositionInputsTest, PicturesReadBackExactWithSoftRoundedSprites)
{
    ASSERT_EQ(BenchInputs::writeAll(dir.path(), sizes), "");
    const auto photo = BenchInputs::photoRgb(sizes);
    const auto readPhoto = decodePng("photo.png", sizes.width, sizes.height);
    for (size_t i = 0; i < photo.size() / 3; ++i) {
        ASSERT_EQ(readPhoto[i * 4 + 0], photo[i * 3 + 0]) << i;
        ASSERT_EQ(readPhoto[i * 4 + 1], photo[i * 3 + 1]) << i;
        ASSERT_EQ(readPhoto[i * 4 + 2], photo[i * 3 + 2]) << i;
        ASSERT_EQ(readPhoto[i * 4 + 3], 255) << i;
    }
    const int w = sizes.spriteWidth, h = sizes.spriteHeight;
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const auto sprite = decodePng("sprite" + std::to_string(k) + ".png", w, h);
        EXPECT_EQ(sprite, BenchInputs::spriteRgba(sizes, k));
        auto alpha = [&](int x, int y) { return sprite[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
        EXPECT_EQ(alpha(w / 2, h / 2), 255);
        EXPECT_EQ(alpha(0, 0), 0);  // the rounded corner
        EXPECT_EQ(alpha(w - 1, h - 1), 0);
        EXPECT_GT(alpha(w / 2, 0), 0);  // the straight edge fades in, it is not cut
        EXPECT_LT(alpha(w / 2, 0), 255);
        EXPECT_EQ(alpha(w / 2, h / 4), 255);
    }
    EXPECT_NE(decodePng("sprite1.png", w, h), decodePng("sprite2.png", w, h));
}

TEST_F(CompositionInputsTest, SoundAndMovieOpenInTheEditorsReaders)
{
    ASSERT_EQ(BenchInputs::writeAll(dir.path(), sizes), "");

    Plugin::WaveFileReader waveReader;
    auto wave = waveReader.open(dir.wfile(L"music.wav"), 0);
    ASSERT_TRUE(wave);
    EXPECT_TRUE(wave->hasAudio());
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->samplingRate, 48000);
    EXPECT_EQ(wave->bitsPerSample, 16);
    EXPECT_EQ(wave->audioSampleCount, sizes.sampleFrames());

    Plugin::AviFileReader aviReader;
    auto movie = aviReader.open(dir.wfile(L"movie.avi"), 0);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->frameCount, sizes.frames);
    EXPECT_EQ(movie->width, sizes.width);
    EXPECT_EQ(movie->height, sizes.height);
    ASSERT_GT(movie->scale, 0u);
    EXPECT_DOUBLE_EQ(static_cast<double>(movie->rate) / movie->scale, 30.0);
    ASSERT_EQ(movie->pixelFormat, 107);  // YUY2: compare the luma, which the codec keeps at full size
    for (int k : {0, sizes.frames / 2, sizes.frames - 1}) {
        SCOPED_TRACE(k);
        const auto image = movie->readVideo(k);
        ASSERT_TRUE(image);
        const auto rgb = BenchInputs::movieFrameRgb(sizes, k);
        double error = 0;
        for (int y = 0; y < sizes.height; ++y)
            for (int x = 0; x < sizes.width; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * sizes.width + x) * 3];
                const double luma = 16 + 219 * (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
                error += std::abs(image->row(y)[x * 2] - luma);
            }
        EXPECT_LT(error / (sizes.width * sizes.height), 4.0);
    }
}

}  // namespace
