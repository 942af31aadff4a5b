// The values a common plug-in keeps in the project file through its
// project handlers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit/Project.h"
#include "tests/plugin/common/CommonFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using CommonTest::CommonFixture;

std::function<void(PROJECT_FILE*)> onSave;
std::function<void(PROJECT_FILE*)> onLoad;
void saveHook(PROJECT_FILE* project)
{
    if (onSave) onSave(project);
}
void loadHook(PROJECT_FILE* project)
{
    if (onLoad) onLoad(project);
}

class ProjectDataTest : public CommonFixture {
protected:
    ProjectDataTest()
    {
        install("SampleCommonPlugin.tvx2", "Sample.tvx2");
        start();
        symbol<void (*)(PROJECT_FILE*)>("Sample.tvx2", "sample_save_hook") = saveHook;
        symbol<void (*)(PROJECT_FILE*)>("Sample.tvx2", "sample_load_hook") = loadHook;
        path = dir.file("data.tvp2");
    }
    ~ProjectDataTest() override
    {
        onSave = nullptr;
        onLoad = nullptr;
    }
    std::string saved()
    {
        EXPECT_TRUE(edit->saveProject(System::String::utf8ToWide(path), true));
        return TestSupport::readFile(path);
    }

    std::string path;
};

TEST_F(ProjectDataTest, TextsAndBlocksRoundTripUnderThePluginsName)
{
    std::vector<uint8_t> block(4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    onSave = [&](PROJECT_FILE* project) {
        project->set_param_string("title", "見出し");
        project->set_param_string("title", "二度目");
        project->set_param_binary("block", block.data(), 4096);
        project->set_param_binary("empty", nullptr, 0);
    };
    const std::string text = saved();
    EXPECT_NE(text.find("[plugin.0]\r\nplugin.name=Sample\r\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("title=二度目\r\n"), std::string::npos);
    const size_t at = text.find("block=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find("\r\n", at) - at - 6, 8192u);
    EXPECT_EQ(text.substr(at + 6, 6), "00070e");  // lower case, two digits a byte

    onSave = nullptr;
    std::string title;
    std::vector<uint8_t> read(4096);
    bool whole = false, wrongSize = true;
    onLoad = [&](PROJECT_FILE* project) {
        const char* t = project->get_param_string("title");
        if (!t) return;  // the load's first run follows the clearing
        title = t;
        whole = project->get_param_binary("block", read.data(), 4096);
        wrongSize = project->get_param_binary("block", read.data(), 4095);
        EXPECT_EQ(project->get_param_string("missing"), nullptr);
    };
    ASSERT_TRUE(edit->loadProject(System::String::utf8ToWide(path), false, true));
    EXPECT_EQ(title, "二度目");
    EXPECT_TRUE(whole);
    EXPECT_FALSE(wrongSize);
    EXPECT_EQ(read, block);
}

TEST_F(ProjectDataTest, HexadecimalTextIsReadPairByPair)
{
    const struct {
        const char* text;
        int size;
        bool ok;
        std::vector<uint8_t> bytes;  // what the buffer holds afterwards
    } cases[] = {
        {"ABcd0F", 3, true, {0xab, 0xcd, 0x0f, 0xee}},
        {"1g2h", 2, true, {0x01, 0x02, 0xee, 0xee}},   // a pair's second non-digit: its first digit alone
        {"12g4", 2, false, {0x12, 0xee, 0xee, 0xee}},  // a first non-digit stops it
        {"1234", 3, false, {0xee, 0xee, 0xee, 0xee}},  // not 2 x size
    };
    for (const auto& c : cases) {
        edit->getProject().pluginData["Sample"]["hex"] = c.text;
        std::vector<uint8_t> buffer(4, 0xee);
        bool ok = !c.ok;
        onSave = [&](PROJECT_FILE* project) { ok = project->get_param_binary("hex", buffer.data(), c.size); };
        saved();
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(buffer, c.bytes) << c.text;
    }
}

TEST_F(ProjectDataTest, OverlongBlocksAreRefusedAndClearingDropsTheSection)
{
    std::vector<uint8_t> block(4097, 1);
    onSave = [&](PROJECT_FILE* project) {
        project->set_param_string("kept", "1");
        project->set_param_binary("big", block.data(), 4097);
        project->set_param_string("after", "1");  // never reached
    };
    TestSupport::LogCapture log;
    std::string text = saved();
    EXPECT_TRUE(log.contains("ERROR", "Exception", "invalid binary size in Plugin::CommonPlugin::setParamBinary()"));
    EXPECT_NE(text.find("kept=1"), std::string::npos);
    EXPECT_EQ(text.find("big="), std::string::npos);
    EXPECT_EQ(text.find("after="), std::string::npos);

    onSave = [](PROJECT_FILE* project) { project->clear_params(); };
    text = saved();
    EXPECT_EQ(text.find("[plugin."), std::string::npos);
    EXPECT_TRUE(edit->getProject().pluginData.find("Sample") == edit->getProject().pluginData.end());
}

}  // namespace
