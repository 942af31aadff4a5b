// Error boxes, posted errors and the file dialogs on the headless backend:
// what is shown is read from the log, the choosers are answered by a hook.
#include <thread>

#include "core/ErrorDialog.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageDialog.h"
#include "platform/ui/FileChooser.h"
#include "tests/dialogs/DialogFixture.h"

using namespace Platform::Ui;

namespace {

std::wstring shownError(const TestSupport::LogCapture& log)
{
    for (const auto& line : log.lines)
        if (line.place == "Dialog::showError") return System::String::fromAnsi(line.text);
    return L"";
}

}  // namespace

class MessageFileDialogTest : public DialogFixture {
protected:
    void TearDown() override
    {
        Headless::setMessageBoxAnswer({});
        Headless::setFileChooserAnswer({});
        DialogFixture::TearDown();
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
    }
};

TEST_F(MessageFileDialogTest, ErrorsAreCutAt1023AndPostedTextsShownUnchanged)
{
    std::wstring boxText;
    uint32_t boxType = 0;
    Headless::setMessageBoxAnswer([&](const std::wstring& text, const std::wstring& caption, uint32_t type) {
        boxText = text;
        boxType = type;
        EXPECT_EQ(caption, L"Toriva Kelmat2");
        return IdOk;
    });
    Dialog::showError(std::wstring(2000, L'あ'));
    EXPECT_EQ(boxText.size(), 1023u);
    EXPECT_TRUE(boxText == std::wstring(1023, L'あ'));
    EXPECT_EQ(boxType, MbOk | MbIconError | MbTaskModal);
    {
        // Outside text never becomes the format.
        TestSupport::LogCapture log;
        Dialog::showError(L"読めません: %s", std::wstring(L"C:/100%d/%s.png"));
        EXPECT_EQ(shownError(log), L"show error dialog.\n読めません: C:/100%d/%s.png");
    }
    // Without the event window the post is refused (and its text freed).
    EXPECT_FALSE(Dialog::postError(L"誰も受け取らない"));

    auto& events = System::acquireInstance<Event::EventService>();
    events.createCommandWindow();
    System::ErrorDialog::setErrorHandler([](const std::wstring& text) { Dialog::showError(text); });
    TestSupport::LogCapture log;
    bool posted = false;
    std::thread worker([&] { posted = Dialog::postError(L"100%"); });
    worker.join();
    EXPECT_TRUE(posted);
    drain();
    System::ErrorDialog::setErrorHandler({});
    System::releaseInstance<Event::EventService>();
    EXPECT_EQ(shownError(log), L"show error dialog.\n100%");
}

TEST_F(MessageFileDialogTest, BoxesWithoutTheMainWindowAreTaskModal)
{
    EXPECT_EQ(Dialog::boxType(MbOk | MbIconError), MbOk | MbIconError | MbTaskModal);
    for (int button : {IdOk, IdCancel}) {
        uint32_t type = 0;
        Headless::setMessageBoxAnswer([&](const std::wstring&, const std::wstring&, uint32_t t) {
            type = t;
            return button;
        });
        EXPECT_EQ(Dialog::showConfirm(L"続けますか？"), button == IdOk);
        EXPECT_EQ(type, MbOkCancel | MbIconWarning | MbTaskModal);
    }
}

TEST_F(MessageFileDialogTest, TheSaveDialogOpensOnTheEntryOfTheExtensionAndExtendsATypedName)
{
    const std::wstring filter(L"Image (*.png)\0*.png\0Movie (*.avi;*.mp4)\0*.AVI;*.mp4\0All (*.*)\0*.*\0\0", 69);
    int openedOn = -1;
    std::vector<std::wstring> patterns;
    Headless::setFileChooserAnswer([&](FileChooserRequest& request, uintptr_t) {
        openedOn = request.filterIndex;
        patterns = request.filters[1].patterns;
        request.path = dir.wfile(L"movie");
        return true;
    });
    std::wstring path = L"/somewhere/clip.MP4";
    ASSERT_TRUE(Dialog::showSaveFileDialog(path, filter, L"保存", nullptr, true, 0));
    EXPECT_EQ(openedOn, 2);
    EXPECT_EQ(patterns, (std::vector<std::wstring>{L"*.AVI", L"*.mp4"}));
    EXPECT_EQ(path, dir.wfile(L"movie.avi"));

    // Off: the name stays as typed; a typed extension is kept.
    path = L"";
    EXPECT_TRUE(Dialog::showSaveFileDialog(path, filter, L"", nullptr, false, 0));
    EXPECT_EQ(path, dir.wfile(L"movie"));
}

TEST_F(MessageFileDialogTest, LongPathsComeBackWholeAndCancelKeepsThePath)
{
    const std::wstring filter(L"All (*.*)\0*.*\0\0", 15);
    const std::wstring longPath = dir.wpath() + L"/" + std::wstring(400, L'長') + L".txt";
    Headless::setFileChooserAnswer([&](FileChooserRequest& request, uintptr_t) {
        EXPECT_EQ(request.path, longPath);
        return true;
    });
    std::wstring path = longPath;
    EXPECT_TRUE(Dialog::showOpenFileDialog(path, filter));
    EXPECT_EQ(path, longPath);
    Headless::setFileChooserAnswer([](FileChooserRequest&, uintptr_t) { return false; });
    EXPECT_FALSE(Dialog::showOpenFileDialog(path, filter));
    EXPECT_EQ(path, longPath);
}

TEST_F(MessageFileDialogTest, TheStripShowsTheExtensionsTextAndItsButtonUpdatesIt)
{
    struct Output : Dialog::FileDialogTemplate {
        int presses = 0;
        void initialize() override { setItemText(1003, L"1920x1080 / 30fps / "); }
        void command(int id) override
        {
            if (id == 1002) setItemText(1003, L"設定 " + std::to_wstring(++presses));
        }
    } output;
    std::wstring before, after;
    Headless::setFileChooserAnswer([&](FileChooserRequest& request, uintptr_t strip) {
        EXPECT_GT(request.strip->minimumWidth, request.strip->labelMinimumWidth);
        before = chooserStripText(strip, 1003);
        Headless::pressStripButton(strip, 1002);
        after = chooserStripText(strip, 1003);
        return false;
    });
    std::wstring path;
    Dialog::showSaveFileDialog(path, std::wstring(L"A\0*.a\0\0", 7), L"出力", &output, true, 0);
    EXPECT_EQ(before, L"1920x1080 / 30fps / ");
    EXPECT_EQ(after, L"設定 1");
    EXPECT_EQ(output.panel, 0u);
}
