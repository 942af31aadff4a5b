// An output plug-in built as a shared object exports through the host's
// callbacks; a fault inside it is reported and the editor goes on.
#include "core/StringConvert.h"
#include "output/ExternalOutputPlugin.h"
#include "tests/output/OutputFixture.h"

using namespace OutputTest;

namespace {

const float red[4] = {1, 0, 0, 1};
const float blue[4] = {0, 0, 1, 1};

class ExternalOutput : public OutputFixture {
protected:
    int32_t registerSample()
    {
        const std::wstring path =
            System::String::fromAnsi(std::string(TORIVA_FIXTURE_PLUGIN_DIR) + "/SampleOutputPlugin.tvo2");
        service->registerPlugin("sample", [path] { return std::make_shared<Plugin::ExternalOutputPlugin>(path); });
        return service->pluginCount - 1;
    }
};

}  // namespace

TEST_F(ExternalOutput, AnExportThroughThePluginWritesItsFile)
{
    const int32_t index = registerSample();
    auto& plugin = *service->plugins[index];
    EXPECT_EQ(plugin.name, L"Sample writer");
    EXPECT_EQ(plugin.flags, 3);
    EXPECT_EQ(plugin.getSettingText(), L"quality: fine");
    fill(0, 1, red);
    fill(2, 2, blue);
    sound(0, 2, 0.5f);
    exportTo(index, dir.wfile(L"out.txt"));
    const std::string written = TestSupport::readFile(dir.file("out.txt"));
    EXPECT_EQ(written.rfind("16x8 3 frames", 0), 0u) << written;
    EXPECT_NE(written.find("frame 0: ff0000\nframe 1: ff0000\nframe 2: 0000ff\n"), std::string::npos) << written;
    // Every sample of the range, a refused sound format reads nothing, a
    // refused picture format is black.
    EXPECT_NE(written.find("bad format 0, bad video 00"), std::string::npos) << written;
    const auto audio = written.find("audio ");
    ASSERT_NE(audio, std::string::npos);
    int total = -1, count = -2;
    std::sscanf(written.c_str() + audio, "audio %d of %d", &total, &count);
    EXPECT_EQ(total, count);
    EXPECT_GT(total, 0);
    EXPECT_EQ(notices, 1);
}

TEST_F(ExternalOutput, AFaultInsideThePluginIsReportedAndTheEditorGoesOn)
{
    const int32_t index = registerSample();
    fill(0, 1, red);
    exportTo(index, dir.wfile(L"crash.txt"));
    ASSERT_FALSE(errors.empty());
    const std::string& text = errors.back();
    EXPECT_EQ(text.rfind("table.func_output() structured exception", 0), 0u) << text;
    EXPECT_NE(text.find("Plugin::ExternalOutputFile::save()"), std::string::npos) << text;
    EXPECT_NE(text.find("[Plugin]\nsample output 1.0"), std::string::npos) << text;
    // The next export runs.
    exportTo(index, dir.wfile(L"again.txt"));
    EXPECT_NE(TestSupport::readFile(dir.file("again.txt")).find("frame 1: ff0000"), std::string::npos);
}
