#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "core/FileName.h"
#include "core/ProcessFlags.h"
#include "edit/EditBox.h"
#include "edit/ProjectFile.h"
#include "platform/os/Files.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageQueue.h"
#include "tests/edit/ServiceFixture.h"

using namespace TestSupport;

namespace {

class EditFileTest : public EditTest::ServiceFixture {
protected:
    EditFileTest()
    {
        // An earlier test of this process may have run the loop to its end.
        Platform::Ui::resetMessageLoopEnded();
        RegistryTest::emptyFolder(L"%Backup%");
        System::recoverySaved = false;
        System::restartRequested = false;
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return answer;
        });
    }
    ~EditFileTest() override
    {
        Edit::setBoxHook({});
        System::recoverySaved = false;
        System::restartRequested = false;
    }

    // An object with a filter, committed as an edit, so the project is modified.
    void edited()
    {
        change([&](Edit::UpdateSection& s, Undo::UndoService& u) {
            auto o = make(scene(), 1, 0, 30);
            u.pushObjectCreate(o);
            s.updateLayers = true;
        });
    }
    size_t objectCount() { return scene().getLayer(1).objects.size(); }
    bool exists(const std::wstring& path)
    {
        return Platform::Os::fileExists(System::FileName::toNative(System::FileName::expanded(path)));
    }
    std::vector<std::wstring> backups()
    {
        std::vector<std::wstring> out;
        for (const auto& e : std::filesystem::directory_iterator(RegistryTest::folderOf(L"%Backup%")))
            out.push_back(e.path().filename().wstring());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::wstring> boxes;
    int answer = Platform::Ui::IdOk;
};

}  // namespace

TEST_F(EditFileTest, SaveAndLoadAdoptThePathAndEnterTheHistory)
{
    edited();
    const std::wstring a = dir.wfile(L"a.tvp2");
    edit->getProject().path = a;
    EXPECT_TRUE(edit->saveCurrentProject());
    EXPECT_FALSE(undo->modified);
    EXPECT_EQ(edit->getProjectHistory().getFile(0), a);

    // Opened from elsewhere: the new place is the project's path.
    std::filesystem::copy_file(dir.file("a.tvp2"), dir.file("b.tvp2"));
    EXPECT_TRUE(edit->loadProject(dir.wfile(L"b.tvp2"), true, true));
    EXPECT_EQ(edit->getProject().path, dir.wfile(L"b.tvp2"));
    EXPECT_EQ(edit->getProjectHistory().getFile(0), dir.wfile(L"b.tvp2"));
    EXPECT_EQ(objectCount(), 1u);
    // Without adopting, the path stored in the file stays.
    EXPECT_TRUE(edit->loadProject(dir.wfile(L"b.tvp2"), true, false));
    EXPECT_EQ(edit->getProject().path, a);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditFileTest, AFailedLoadAdoptsNothingSoNoSaveCanOverwriteTheFile)
{
    edited();
    writeFile(dir.file("picture.tvp2"), "\x89PNG\r\n\x1a\nnot a project");
    answer = Platform::Ui::IdOk;
    EXPECT_FALSE(edit->loadProject(dir.wfile(L"picture.tvp2"), true, true));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"現在の編集データは破棄されますがよろしいですか？",
                                                L"プロジェクトの読み込みに失敗しました"}));
    EXPECT_EQ(edit->getProject().path, L"");
    EXPECT_NE(edit->getProjectHistory().getFile(0), dir.wfile(L"picture.tvp2"));
    EXPECT_TRUE(edit->getCurrentScene());
    EXPECT_FALSE(edit->saveCurrentProject());  // no path: save as, and no dialog here
    EXPECT_EQ(readFile(dir.file("picture.tvp2")), "\x89PNG\r\n\x1a\nnot a project");

    boxes.clear();
    EXPECT_FALSE(edit->loadProject(dir.wfile(L"missing.tvp2"), true, true));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"指定のファイルが存在しません"}));
}

TEST_F(EditFileTest, TheDiscardQuestionGuardsUnsavedChanges)
{
    Edit::ProjectFile::save(edit->getProject(), dir.wfile(L"empty.tvp2"));
    edited();
    answer = Platform::Ui::IdCancel;
    EXPECT_FALSE(edit->loadProject(dir.wfile(L"empty.tvp2"), true, true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(objectCount(), 1u);
    // Undo alone does not make a change, and a restart never asks.
    System::restartRequested = true;
    EXPECT_TRUE(edit->loadProject(dir.wfile(L"empty.tvp2"), true, true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(objectCount(), 0u);
    EXPECT_TRUE(edit->confirmDiscardProject());
}

TEST_F(EditFileTest, SilentSavesLeavePathHistoryAndChangesAloneAndFailuresReportFalse)
{
    edited();
    edit->getProject().path = dir.wfile(L"mine.tvp2");
    const std::wstring front = edit->getProjectHistory().getFile(0);
    EXPECT_TRUE(edit->saveProject(dir.wfile(L"backup.tvp2"), true));
    EXPECT_EQ(edit->getProject().path, dir.wfile(L"mine.tvp2"));
    EXPECT_EQ(edit->getProjectHistory().getFile(0), front);
    EXPECT_TRUE(undo->modified);

    // The previous file survives a failed save, and the changes stay unsaved.
    writeFile(dir.file("mine.tvp2"), "previous");
    std::filesystem::permissions(dir.file(""), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool saved = edit->saveProject(dir.wfile(L"mine.tvp2"), false);
    std::filesystem::permissions(dir.file(""), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        EXPECT_TRUE(undo->modified);
        EXPECT_EQ(readFile(dir.file("mine.tvp2")), "previous");
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"}));
    }
    EXPECT_FALSE(edit->saveProject(dir.wfile(L"no/such/folder/x.tvp2"), true));
}

TEST_F(EditFileTest, ABadObjectPostsOneWarningAndTheRestLoads)
{
    writeFile(dir.file("p.tvp2"),
              "[scene.0]\nscene=0\nvideo.width=8\nvideo.height=8\nvideo.rate=1\nvideo.scale=1\n"
              "[0]\nlayer=-3\nframe=0,10\n[0.0]\neffect.name=図形\n[1]\nlayer=1\nframe=0,10\n[1.0]\neffect.name=x\n"
              "[2]\nlayer=1\nframe=20,30\n[2.0]\neffect.name=図形\n");
    EXPECT_TRUE(edit->loadProject(dir.wfile(L"p.tvp2"), false, true));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"}));
    EXPECT_EQ(objectCount(), 1u);
    EXPECT_TRUE(Edit::LayerEntry::empty().objects.empty());
}

TEST_F(EditFileTest, ReopenedElsewhereMissingFilesMoveAlongAfterOneQuestion)
{
    std::filesystem::create_directories(dir.file("old"));
    std::filesystem::create_directories(dir.file("new"));
    writeFile(dir.file("new/kept.png"), "x");
    writeFile(dir.file("elsewhere.png"), "x");
    auto a = make(scene(), 0, 0, 10, L"画像ファイル");
    auto b = make(scene(), 1, 0, 10, L"画像ファイル");
    auto c = make(scene(), 2, 0, 10, L"画像ファイル");
    a->effects[0]->items[0]->setFilePath(dir.wfile(L"old/kept.png"));
    b->effects[0]->items[0]->setFilePath(dir.wfile(L"OLD/sub/also.png"));
    c->effects[0]->items[0]->setFilePath(dir.wfile(L"elsewhere.png"));
    scene().updateLayers();
    edit->getProject().path = dir.wfile(L"old/p.tvp2");
    Edit::ProjectFile::save(edit->getProject(), dir.wfile(L"new/p.tvp2"));

    answer = Platform::Ui::IdOk;
    ASSERT_TRUE(edit->loadProject(dir.wfile(L"new/p.tvp2"), false, true));
    EXPECT_EQ(boxes.size(), 1u);
    const auto path = [&](int layer) {
        return *scene().getLayer(layer).objects.at(0)->effects[0]->items[0]->getFilePath();
    };
    EXPECT_EQ(path(0), dir.wfile(L"new/kept.png"));
    EXPECT_EQ(path(1), dir.wfile(L"OLD/sub/also.png"));  // the search is case-sensitive
    EXPECT_EQ(path(2), dir.wfile(L"elsewhere.png"));

    // Stored path equal but for letter case: nothing asked.
    boxes.clear();
    edit->getProject().path = dir.wfile(L"NEW/p.tvp2");
    Edit::ProjectFile::save(edit->getProject(), dir.wfile(L"new/p.tvp2"));
    ASSERT_TRUE(edit->loadProject(dir.wfile(L"new/p.tvp2"), false, true));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditFileTest, StartUpAppliesTheLimitsAndShowsSceneZero)
{
    for (int i = 0; i < 5; ++i)
        writeFile(System::FileName::toNative(System::FileName::expanded(
                      L"%Backup%/AutoBackup_2026-01-0" + std::to_wstring(i + 1) + L"_00-00-00-000.tvp2")),
                  "x");
    writeFile(System::FileName::toNative(System::FileName::expanded(L"%Backup%/AutoBackup_7.tvp2")), "x");
    edit->getBackupHistory().load();
    auto& s = edit->getSettings();
    s.autoBackupFileMax = 3;
    s.historyFileMax = 150;
    s.autoBackupInterval = 0;
    int shown = -1;
    events.currentSceneChanged.add(this, [&](int32_t id) { shown = id; });
    edit->applicationBegin(Edit::CommandLineOptions{});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(edit->getProjectHistory().limit(), 100);
    EXPECT_EQ(backups(), (std::vector<std::wstring>{L"AutoBackup_2026-01-03_00-00-00-000.tvp2",
                                                    L"AutoBackup_2026-01-04_00-00-00-000.tvp2",
                                                    L"AutoBackup_2026-01-05_00-00-00-000.tvp2", L"AutoBackup_7.tvp2"}));
    EXPECT_FALSE(edit->getBackupHistory().autoBackupTimerRunning());
    s.historyFileMax = -5;
    edit->applyFileSettings();
    EXPECT_EQ(edit->getProjectHistory().size(), 0u);
    events.currentSceneChanged.removeOwner(this);
}

TEST_F(EditFileTest, TheBackupTimerWritesOnEveryTickAndKeepsTheNewest)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    Edit::BackupHistory::minuteMilliseconds = 20;
    auto& s = edit->getSettings();
    s.autoBackupInterval = 1;
    s.autoBackupFileMax = 2;
    edit->applyFileSettings();
    ASSERT_TRUE(edit->getBackupHistory().autoBackupTimerRunning());
    edited();
    int ticks = 0;
    System::Timer stop;
    stop.set(10, [&] {
        if (backups().size() >= 2 && ++ticks > 8) Platform::Ui::postQuitMessage(0);
    });
    Platform::Ui::runMessageLoop();
    stop.clear();
    edit->getBackupHistory().stopAutoBackupTimer();
    Edit::BackupHistory::minuteMilliseconds = 60000;
    const auto files = backups();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(edit->getBackupHistory().getFile(0), System::FileName::expanded(L"%Backup%/" + files[1]));
    EXPECT_TRUE(undo->modified);
    Edit::Project loaded;
    Edit::ProjectFile::load(loaded, System::FileName::expanded(L"%Backup%/" + files[1]));
    EXPECT_EQ(loaded.findScene(0)->getLayer(1).objects.size(), 1u);

    // Once the recovery has saved, the timer writes nothing more.
    System::recoverySaved = true;
    edit->getBackupHistory().autoBackupProject();
    EXPECT_EQ(backups().size(), 2u);
}

TEST_F(EditFileTest, ResumeSavedAtExitOnlyWhenOnAndNoRecoveryRan)
{
    edited();
    const std::wstring resume = L"%AppData%\\resume.tvp2";
    Platform::Os::deleteFile(System::FileName::toNative(System::FileName::expanded(resume)));
    edit->getSettings().editResume = 1;
    System::recoverySaved = true;
    events.applicationEnd.notify();
    EXPECT_FALSE(exists(resume));
    System::recoverySaved = false;
    events.applicationEnd.notify();
    EXPECT_TRUE(exists(resume));
    Platform::Os::deleteFile(System::FileName::toNative(System::FileName::expanded(resume)));
}

TEST_F(EditFileTest, KilledWithSigsegvTheExceptionBackupAndCrashProjectExistAndLoad)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    const std::wstring recover = System::FileName::expanded(L"%AppData%\\recover.tvp2");
    Platform::Os::deleteFile(System::FileName::toNative(recover));
    edited();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        edit->applicationBegin(Edit::CommandLineOptions{});
        const char c = 'r';
        [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::kill(pid, SIGSEGV);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const auto files = backups();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind(L"ExceptionBackup_", 0), 0u);
    for (const std::wstring& path : {System::FileName::expanded(L"%Backup%/" + files[0]), recover}) {
        Edit::Project loaded;
        EXPECT_EQ(Edit::ProjectFile::load(loaded, path).failedObjects, 0);
        EXPECT_EQ(loaded.findScene(0)->getLayer(1).objects.size(), 1u);
    }
    // The next start asks, and the question consumes the crash project.
    answer = Platform::Ui::IdOk;
    edit->applicationBegin(Edit::CommandLineOptions{});
    EXPECT_EQ(boxes.front(), L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？");
    EXPECT_FALSE(exists(recover));
    EXPECT_EQ(objectCount(), 1u);
}

TEST_F(EditFileTest, SaveAsAndNewProjectThroughTheirDialogs)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    std::vector<int32_t> sceneEvents;
    events.currentSceneChanged.add(this, [&](int32_t id) { sceneEvents.push_back(id); });
    edit->getProject().path = dir.wfile(L"same.tvp2");
    edit->fileHooks.showSaveDialog = [&](std::wstring& path) {
        EXPECT_EQ(path, dir.wfile(L"same.tvp2"));
        return true;
    };
    EXPECT_TRUE(edit->saveProjectAs());
    EXPECT_TRUE(sceneEvents.empty());
    edit->fileHooks.showSaveDialog = [&](std::wstring& path) {
        path = dir.wfile(L"other.tvp2");
        return true;
    };
    EXPECT_TRUE(edit->saveProjectAs());
    EXPECT_EQ(sceneEvents, (std::vector<int32_t>{0}));
    EXPECT_EQ(edit->getProject().path, dir.wfile(L"other.tvp2"));
    EXPECT_TRUE(exists(dir.wfile(L"other.tvp2")));

    // New project: the discard question agreed, the dialog cancelled.
    edited();
    edit->fileHooks.showNewProjectDialog = [](Edit::NewProjectValues&) { return false; };
    EXPECT_FALSE(edit->createProject());
    EXPECT_EQ(objectCount(), 1u);
    edit->fileHooks.showNewProjectDialog = [](Edit::NewProjectValues& v) {
        EXPECT_EQ(v.width, 1920);
        v.width = 640;
        v.audioRate = 22050;
        return true;
    };
    EXPECT_TRUE(edit->createProject());
    EXPECT_EQ(objectCount(), 0u);
    EXPECT_EQ(scene().width, 640);
    EXPECT_EQ(scene().audioRate, 22050);
    EXPECT_EQ(edit->getProject().path, L"");
    events.currentSceneChanged.removeOwner(this);
}

TEST_F(EditFileTest, AStalledLoopGetsTheExceptionBackupButALongLoadDoesNot)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    const std::wstring recover = System::FileName::expanded(L"%AppData%\\recover.tvp2");
    Platform::Os::deleteFile(System::FileName::toNative(recover));
    // The limit leaves room for a loaded machine between the steps below;
    // the load lasts far longer than it.
    Edit::EditFiles::hangMilliseconds = 400;
    edited();
    edit->saveProject(dir.wfile(L"p.tvp2"), false);
    edit->applicationBegin(Edit::CommandLineOptions{});
    ASSERT_TRUE(edit->getWatchdog());

    events.projectLoaded.add(this, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
    EXPECT_TRUE(edit->loadProject(dir.wfile(L"p.tvp2"), false, true));
    events.projectLoaded.removeOwner(this);
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(System::recoverySaved);

    // The loop stands still: the rescue writes, and the program goes on.
    // The crash project is written last.
    for (int i = 0; i < 1000 && !System::recoverySaved; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 1000 && !exists(recover); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Edit::EditFiles::hangMilliseconds = 30000;
    EXPECT_TRUE(System::recoverySaved);
    ASSERT_TRUE(exists(recover));
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(backups()[0].rfind(L"ExceptionBackup_", 0), 0u);
    EXPECT_EQ(objectCount(), 1u);
    Platform::Os::deleteFile(System::FileName::toNative(recover));
}

namespace {

// A folder no file can be written into: without write permission, or, for
// root whom permissions do not bind, with the file size limit at one byte.
class Unwritable {
public:
    explicit Unwritable(const std::string& folder) : folder_(folder)
    {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit one = saved_;
        one.rlim_cur = 1;
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &one);
    }
    ~Unwritable()
    {
        if (::geteuid() != 0)
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        else
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }

private:
    std::string folder_;
    rlimit saved_{};
};

}  // namespace

TEST_F(EditFileTest, AFailedSaveIsLoggedWithItsReasonAndAfterTheLoopWrittenToStandardError)
{
    edited();
    const std::string data = System::String::wideToUtf8(System::FileName::expanded(L"%AppData%"));
    const std::string resume = data + "/resume.tvp2";
    writeFile(dir.file("mine.tvp2"), "previous");
    {
        LogCapture log;
        {
            Unwritable folder(dir.path());
            EXPECT_FALSE(edit->saveProject(dir.wfile(L"mine.tvp2"), false));
        }
        bool reasoned = false;
        for (const auto& l : log.lines)
            reasoned = reasoned || (l.type == "ERROR" && l.place == "Edit::EditService::saveProject" &&
                                    l.text.find("failed to save project.") != std::string::npos);
        EXPECT_TRUE(reasoned);
    }
    EXPECT_EQ(readFile(dir.file("mine.tvp2")), "previous");
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"}));

    // The resume save at exit runs after the loop: no box can take it. A
    // folder that stands where the file belongs cannot be replaced.
    std::filesystem::remove(resume);
    std::filesystem::create_directories(resume + "/kept");
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    Platform::Ui::postQuitMessage(0);
    Platform::Ui::runMessageLoop();
    ASSERT_TRUE(Platform::Ui::messageLoopEnded());
    edit->getSettings().editResume = 1;
    boxes.clear();
    LogCapture log;
    testing::internal::CaptureStderr();
    events.applicationEnd.notify();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.empty());
    bool logged = false;
    for (const auto& l : log.lines)
        logged = logged || (l.type == "ERROR" && l.place == "Edit::EditService::saveProject" &&
                            l.text.find("failed to save project. file=" + resume) != std::string::npos &&
                            l.text.find("[Place]") != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_NE(errors.find("プロジェクトの保存に失敗しました: " + resume), std::string::npos) << errors;
    EXPECT_NE(errors.find("[Place]"), std::string::npos) << errors;
    EXPECT_TRUE(std::filesystem::is_directory(resume + "/kept"));
    std::filesystem::remove_all(resume);

    // A file that cannot be opened: its text leaves the system's reason to
    // the log line, and standard error names it too.
    LogCapture openLog;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(edit->saveProject(dir.wfile(L"no/such/folder/x.tvp2"), true));
    const std::string openErrors = testing::internal::GetCapturedStderr();
    std::string why;
    const std::string call = "CreateFileW() failed in System::File::open() [";
    for (const auto& l : openLog.lines)
        if (l.type == "ERROR" && l.text.rfind(call, 0) == 0)
            why = l.text.substr(call.size(), l.text.find(']') - call.size());
    ASSERT_FALSE(why.empty());
    EXPECT_NE(openErrors.find(dir.file("no/such/folder/x.tvp2") + " (" + why + ")\nfailed to open file."),
              std::string::npos)
        << openErrors;
}

TEST_F(EditFileTest, ACutFileOpensWhatStoodBeforeTheCutAndSaysSo)
{
    edited();
    ASSERT_TRUE(edit->saveProject(dir.wfile(L"whole.tvp2"), true));
    const std::string whole = readFile(dir.file("whole.tvp2"));
    // Inside the last line, and at the end of the line before it.
    for (const size_t size : {whole.size() - 3, whole.rfind('\n', whole.size() - 2) + 1}) {
        writeFile(dir.file("cut.tvp2"), whole.substr(0, size));
        boxes.clear();
        EXPECT_TRUE(edit->loadProject(dir.wfile(L"cut.tvp2"), false, true));
        EXPECT_EQ(objectCount(), 1u);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{
                             L"プロジェクトファイルが途中で終わっています。一部が欠けている可能性があります"}));
    }
}

TEST_F(EditFileTest, AReadOnlyProjectIsNotReplacedAndTheSaveSaysSo)
{
    edited();
    writeFile(dir.file("locked.tvp2"), "locked");
    std::filesystem::permissions(dir.file("locked.tvp2"), std::filesystem::perms::owner_read);
    EXPECT_FALSE(edit->saveProject(dir.wfile(L"locked.tvp2"), false));
    EXPECT_EQ(readFile(dir.file("locked.tvp2")), "locked");
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"}));
    EXPECT_TRUE(undo->modified);
}

TEST_F(EditFileTest, AProjectOpenedByARelativePathIsKnownByItsAbsolutePath)
{
    edited();
    std::filesystem::create_directories(dir.file("sub"));
    ASSERT_TRUE(edit->saveProject(dir.wfile(L"sub/p.tvp2"), true));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("sub"));
    const bool loaded = edit->loadProject(L"../sub/./p.tvp2", false, true);
    std::filesystem::current_path(before);
    ASSERT_TRUE(loaded);
    const std::wstring absolute =
        System::String::utf8ToWide((std::filesystem::canonical(dir.file("sub")) / "p.tvp2").string());
    EXPECT_EQ(edit->getProject().path, absolute);
    EXPECT_EQ(edit->getProjectHistory().getFile(0), absolute);
}
