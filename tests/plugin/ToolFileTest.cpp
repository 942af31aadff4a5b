// Files made by the field's own tools (ffmpeg, sox) read through the readers
// and compared with those tools' own decoding of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/AviFileReader.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/WaveFileReader.h"
#include "tests/plugin/AviFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// A tool's command; its messages go to the test's output only when it fails.
void run(const std::string& command)
{
    const std::string quiet = command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
}

std::string ffmpeg(const std::string& arguments)
{
    return "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
}

class ToolFileTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<Plugin::ScratchBuffers>(); }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    std::shared_ptr<Plugin::InputFile> openAvi(const std::string& name)
    {
        return aviReader.open(System::String::utf8ToWide(dir.file(name)), 0);
    }
    std::shared_ptr<Plugin::InputFile> openWave(const std::string& name)
    {
        return waveReader.open(System::String::utf8ToWide(dir.file(name)), 0);
    }

    Plugin::AviFileReader aviReader;
    Plugin::WaveFileReader waveReader;
    TestSupport::TempDir dir;
};

constexpr int movieWidth = 64;
constexpr int movieHeight = 48;
constexpr int movieFrames = 30;
// Smooth waves moving differently in Y, Cb and Cr: every frame unlike its neighbours.
constexpr const char* movingPattern =
    "nullsrc=s=64x48:r=25,format=yuv444p,"
    "geq=lum='128+90*sin(X/7+N*0.7)*cos(Y/9)':cb='128+60*sin(Y/6-N*0.5)':cr='128+60*cos(X/8+N*0.3)'";

// The mean difference of a YUY2 picture from a reference's frame, per byte.
double meanDifference(const Media::ImageBuffer& image, const std::string& reference, int frame)
{
    const size_t rowBytes = static_cast<size_t>(movieWidth) * 2;
    const uint8_t* ref = reinterpret_cast<const uint8_t*>(reference.data()) + rowBytes * movieHeight * frame;
    double sum = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (size_t x = 0; x < rowBytes; ++x) sum += std::abs(int(image.row(y)[x]) - int(ref[y * rowBytes + x]));
    return sum / static_cast<double>(rowBytes * movieHeight);
}

}  // namespace

// Each frame k must be ffmpeg's picture k, whatever was read before: front to
// back, then in a scattered order from a fresh open. Tolerance: a mean of 1.5
// levels per byte (the two conversions round chroma differently); a frame one
// off, or a range or matrix mistake, differs by far more.
TEST_F(ToolFileTest, MovieFramesAreTheToolsOwnPicturesInTheirOrder)
{
    struct Kind {
        const char* name;
        const char* encoding;
        int32_t matrix;  // what the stream reports
    };
    const Kind kinds[] = {
        {"Motion-JPEG 4:2:2", "-c:v mjpeg -pix_fmt yuvj422p -q:v 2", 601},
        {"Motion-JPEG 4:2:0", "-c:v mjpeg -pix_fmt yuvj420p -q:v 2", 601},
        {"H.264 with B-frames", "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p -crf 12", 0},
        {"MPEG-4 with B-frames", "-c:v mpeg4 -bf 2 -g 12 -q:v 2", 0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string avi = dir.file("movie.avi");
        run(ffmpeg("-f lavfi -i \"" + std::string(movingPattern) + "\" -frames:v 30 " + kind.encoding + " " + avi));
        run(ffmpeg("-i " + avi + " -f rawvideo -pix_fmt yuyv422 " + dir.file("movie.yuyv")));
        const std::string reference = TestSupport::readFile(dir.file("movie.yuyv"));
        ASSERT_EQ(reference.size(), static_cast<size_t>(movieWidth * 2 * movieHeight * movieFrames));

        auto check = [&](Plugin::InputFile& file, int frame) {
            auto image = file.readVideo(frame);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->format, Media::PixelFormat::YUY2);
            const double own = meanDifference(*image, reference, frame);
            EXPECT_LE(own, 1.5) << "frame " << frame;
            for (int other : {frame - 1, frame + 1}) {
                if (other >= 0 && other < movieFrames) {
                    EXPECT_LT(own * 2, meanDifference(*image, reference, other)) << "frame " << frame;
                }
            }
            EXPECT_EQ(image->matrix, kind.matrix);
        };
        auto file = openAvi("movie.avi");
        ASSERT_TRUE(file);
        ASSERT_EQ(file->frameCount, movieFrames);
        for (int k = 0; k < movieFrames; ++k) check(*file, k);
        file = openAvi("movie.avi");
        for (int k : {0, 29, 13, 12, 11, 24, 25, 3, 28, 0, 17, 17, 18}) check(*file, k);
    }
}

namespace {

// Interleaved stereo float samples from a block.
std::vector<float> interleaved(const Media::AudioBlockBuffer& block)
{
    std::vector<float> out;
    for (int i = 0; i < block.samples; ++i) {
        out.push_back(block.getChannel(0)[i]);
        out.push_back(block.getChannel(1)[i]);
    }
    return out;
}

std::vector<float> floats(const std::string& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

}  // namespace

// Sound as ffmpeg decodes it to stereo float ("-ac 2": libswresample's
// standard mix of more channels): the first block whole, the second with the
// rest of the 1.5 s and then silence. Tolerance: 2e-6 for plain samples (24
// bits survive, which 16 would not), 1e-5 for mixes, 2 / 32768 for a
// compressed stream, which the decoder mixes to 16 bits.
TEST_F(ToolFileTest, SoundIsTheToolsOwnDecodingMixedToStereoAtFullPrecision)
{
    struct Kind {
        const char* name;
        const char* file;
        std::string make;
        uint16_t tag;  // the format tag the tool wrote, 0: not checked
        float tolerance;
    };
    const std::string sines = "synth 1.5 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 sine 1500 sine 1700";
    const std::string sixTones =
        "-f lavfi -i \"aevalsrc=0.3*sin(300*2*PI*t)|0.3*sin(500*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(900*2*PI*t)|"
        "0.3*sin(1100*2*PI*t)|0.3*sin(1300*2*PI*t):s=48000:d=1.5:c=5.1\" ";
    const Kind kinds[] = {
        {"5.1 16-bit WAVE", "a.wav", "sox -n -r 48000 -b 16 -c 6 a.wav " + sines + " gain -12", 0xFFFE, 1e-5f},
        {"7.1 24-bit WAVE", "a.wav", "sox -n -r 48000 -b 24 -c 8 a.wav " + sines + " gain -12", 0xFFFE, 1e-5f},
        {"5.1 float WAVE", "a.wav", "sox -n -r 44100 -e floating-point -b 32 -c 6 a.wav " + sines + " gain -12", 3,
         1e-5f},
        {"stereo 24-bit extensible WAVE", "a.wav", "sox -n -r 48000 -b 24 -c 2 a.wav " + sines + " gain -3", 0xFFFE,
         2e-6f},
        {"6-channel PCM AVI", "a.avi", ffmpeg(sixTones + "-c:a pcm_s16le a.avi"), 0, 1e-5f},
        {"5.1 mu-law WAVE", "a.wav", ffmpeg(sixTones + "-c:a pcm_mulaw a.wav"), 0xFFFE, 2.0f / 32768},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        run("cd " + dir.path() + " && " + kind.make);
        const std::string path = dir.file(kind.file);
        if (kind.tag != 0) {
            const std::string bytes = TestSupport::readFile(path);
            ASSERT_GT(bytes.size(), 22u);
            EXPECT_EQ(static_cast<uint8_t>(bytes[20]) | (static_cast<uint8_t>(bytes[21]) << 8), kind.tag);
        }
        // The compressed stream is compared in the 16 bits both decode it to.
        const bool compressed = std::string(kind.name).find("mu-law") != std::string::npos;
        run(ffmpeg("-i " + path + " -ac 2 " + (compressed ? "-f s16le " : "-f f32le ") + dir.file("ref.raw")));
        std::vector<float> reference;
        if (compressed) {
            const std::string raw = TestSupport::readFile(dir.file("ref.raw"));
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                int16_t v;
                std::memcpy(&v, raw.data() + i, 2);
                reference.push_back(v / 32768.0f);
            }
        } else {
            reference = floats(TestSupport::readFile(dir.file("ref.raw")));
        }
        auto file = std::string(kind.file) == "a.wav" ? openWave(kind.file) : openAvi(kind.file);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->hasAudio());
        EXPECT_EQ(file->channels, 2);
        const int rate = file->samplingRate;
        std::vector<float> got;
        for (int block : {0, 1}) {
            auto b = file->readAudio(block);
            ASSERT_TRUE(b);
            ASSERT_EQ(b->samples, rate);
            const auto samples = interleaved(*b);
            got.insert(got.end(), samples.begin(), samples.end());
        }
        // A decoder's priming may shift it by whole frames; none here.
        ASSERT_GE(got.size(), reference.size());
        float worst = 0;
        double energy = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            worst = std::max(worst, std::abs(got[i] - reference[i]));
            energy += std::abs(got[i]);
        }
        EXPECT_LE(worst, kind.tolerance);
        EXPECT_GT(energy / static_cast<double>(reference.size()), 0.01);  // not silence
        for (size_t i = reference.size(); i < got.size(); i += 101) EXPECT_EQ(got[i], 0.0f);
    }
}
