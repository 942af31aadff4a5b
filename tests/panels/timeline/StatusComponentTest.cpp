// The status footer's templates and variables and the main window's caption.
#include <gtest/gtest.h>

#include "core/LogService.h"
#include "panels/timeline/StatusComponent.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"

namespace TimelineTest {

using Component::StatusComponent;

class StatusComponentTest : public TimelineFixture {
protected:
    void TearDown() override
    {
        status.reset();
        TimelineFixture::TearDown();
    }
    void start(const std::string& left, const std::string& right = "")
    {
        auto& format = System::getInstance<Setting::SettingService>()->format;
        format.getValue("FooterLeft").text = left;
        format.getValue("FooterRight").text = right;
        status = std::make_unique<StatusComponent>();
        events().currentSceneChanged.notify(0);
    }
    const std::wstring& left() { return service->footer->getLeftText(); }

    std::unique_ptr<StatusComponent> status;
};

TEST(StatusTextTest, NamesRatesAndNumbers)
{
    EXPECT_EQ(StatusComponent::fileNameOf(L"/a/b/my.project.tvp2"), L"my.project.tvp2");
    EXPECT_EQ(StatusComponent::fileNameOf(L"C:\\a\\b.tvp2"), L"b.tvp2");
    EXPECT_EQ(StatusComponent::fileNameOf(L"/a/b/"), L"");
    EXPECT_EQ(StatusComponent::projectNameOf(L"/a/my.project.tvp2"), L"my.project");
    EXPECT_EQ(StatusComponent::projectNameOf(L"/a.b/plain"), L"plain");
    EXPECT_EQ(StatusComponent::numberText(30), L"30");
    EXPECT_EQ(StatusComponent::numberText(29.97), L"29.97");
    EXPECT_EQ(StatusComponent::numberText(44.1), L"44.1");
}

TEST_F(StatusComponentTest, FramesCountFromOneAndTheFormatVariables)
{
    make(0, 0, 300);
    start("{CurrentFrame}/{TotalFrame}|{FrameRate}|{SamplingRate}|{Resolution}|{SceneName}", "plain text");
    EXPECT_EQ(left(), L"1/301|30fps|44.1khz|1920x1080|" + scene().name);
    EXPECT_EQ(service->footer->getRightText(), L"plain text");

    scene().videoRate = 2997;
    scene().videoScale = 100;
    events().currentSceneChanged.notify(0);
    EXPECT_NE(left().find(L"|29.97fps|"), std::wstring::npos) << left();
}

TEST_F(StatusComponentTest, TheProjectFileNamesTheProjectAndTheWindow)
{
    start("[{ProjectName}]");
    EXPECT_EQ(left(), L"[]");
    EXPECT_EQ(service->getTitle(), L"Toriva Kelmat2");
    EXPECT_EQ(Platform::Ui::getWindowTitle(hwnd()), L"Toriva Kelmat2");

    make(0, 0, 10);
    const std::wstring path = dir.wfile(L"my.project.tvp2");
    ASSERT_TRUE(edit->saveProject(path, true));
    ASSERT_TRUE(edit->loadProject(path, false, true));
    EXPECT_EQ(left(), L"[my.project]");
    EXPECT_EQ(service->getTitle(), L"my.project.tvp2");
    EXPECT_EQ(Platform::Ui::getWindowTitle(hwnd()), L"my.project.tvp2");
}

TEST_F(StatusComponentTest, AnUnknownVariableBecomesEmptyWithAWarning)
{
    System::IniFile settings;
    settings.loadMemory("[Logger]\nDebuggerLogLevel=1\nFileLogLevel=-1\n");
    Log::LogOptions options;
    options.folder = dir.wfile(L"log");
    options.debugger = true;
    testing::internal::CaptureStderr();
    {
        Log::LogService log(settings, options);
        start("a{Bogus}b");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(left(), L"ab");
    EXPECT_NE(err.find("[Component::StatusComponent::expandStatusVariable] invalid footer text variable. {Bogus}"),
              std::string::npos)
        << err;
}

TEST_F(StatusComponentTest, TimesRefreshWithTheCursorButNotForAnUnchangedContentChange)
{
    make(0, 0, 300);
    start("{CurrentTime} {CurrentFrame}");
    EXPECT_EQ(left(), L"00:00:00.00 1");
    scene().videoRate = 15;  // would change the time text, were it refreshed
    changed();
    EXPECT_EQ(left(), L"00:00:00.00 1");
    edit->setCursorFrame(30);
    EXPECT_EQ(left(), L"00:00:02.00 31");
}

}  // namespace TimelineTest
