#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ServiceOrder.h"
#include "panels/explorer/ExplorerComponent.h"
#include "panels/lists/LogComponent.h"
#include "menus/MenuSet.h"
#include "panels/lists/ObjectListComponent.h"
#include "panels/lists/SceneListComponent.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "core/ErrorDialog.h"
#include "core/EventService.h"
#include "core/Failure.h"
#include "core/FileName.h"
#include "core/ProcessFlags.h"
#include "core/RecoveryHooks.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/WorkerThread.h"
#include "edit/EditService.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/XAudio2Service.h"
#include "media/resource/ResourceService.h"
#include "output/OutputService.h"
#include "panels/preview/PreviewEditComponent.h"
#include "panels/settings/EffectTextSettingComponent.h"
#include "panels/settings/EffectTimeSettingComponent.h"
#include "panels/settings/SettingComponent.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/FilterPluginService.h"
#include "render/CacheService.h"
#include "render/RenderService.h"
#include "script/LuaHost.h"
#include "tests/support/TestSupport.h"
#include "window/ShortcutService.h"
#include "window/WindowMouse.h"
#include "window/WindowService.h"

using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

namespace {

const std::vector<std::string> creationOrder = {
    "Setting::SettingService",     "MainThreadPriority",          "Log::LogService",
    "Translate::TranslateService", "Plugin::ModuleService",       "Media::ImageService",
    "Media::Direct2DService",      "Media::Direct3DService",      "Media::XAudio2Service",
    "Resource::ResourceService",   "Event::EventService",         "Window::ShortcutService",
    "Window::WindowMouseService",  "Window::WindowService",       "Plugin::ScratchBuffers",
    "Plugin::InputService",        "Plugin::OutputService",       "Plugin::ScriptService",
    "Plugin::FilterPluginService", "Plugin::ScriptModuleService", "Plugin::CommonPluginService",
    "Cache::CacheService",         "Effect::EffectService",       "Undo::UndoService",
    "Edit::EditService",           "Render::RenderService",       "Component::EditComponent",
    "Component::StatusComponent",  "Component::PreviewEditComponent", "Component::SettingComponent",
    "Component::EffectColorSettingComponent",
    "Component::EffectTextSettingComponent", "Component::EffectTimeSettingComponent",
    "Component::SceneListComponent", "Component::ObjectListComponent", "Component::ExplorerComponent",
    // The log window is the last panel, then the menus.
    "Component::LogComponent",     "Menu::MenuSet",
};

template <class T>
bool alive()
{
    return System::getInstance<T>() != nullptr;
}

// Whether the service of a table entry is in its slot.
const std::map<std::string, bool (*)()> slotOf = {
    {"Setting::SettingService", alive<Setting::SettingService>},
    {"Log::LogService", alive<Log::LogService>},
    {"Translate::TranslateService", alive<Translate::TranslateService>},
    {"Plugin::ModuleService", alive<Plugin::ModuleService>},
    {"Media::ImageService", alive<Media::ImageService>},
    {"Media::Direct2DService", alive<Media::Direct2DService>},
    {"Media::Direct3DService", alive<Media::Direct3DService>},
    {"Media::XAudio2Service", alive<Media::XAudio2Service>},
    {"Resource::ResourceService", [] { return Resource::ResourceService::instance() != nullptr; }},
    {"Event::EventService", alive<Event::EventService>},
    {"Window::ShortcutService", alive<Window::ShortcutService>},
    {"Window::WindowMouseService", alive<Window::WindowMouseService>},
    {"Window::WindowService", alive<Window::WindowService>},
    {"Plugin::ScratchBuffers", alive<Plugin::ScratchBuffers>},
    {"Plugin::InputService", alive<Plugin::InputService>},
    {"Plugin::OutputService", alive<Plugin::OutputService>},
    {"Plugin::ScriptService", alive<Plugin::ScriptService>},
    {"Plugin::FilterPluginService", alive<Plugin::FilterPluginService>},
    {"Plugin::ScriptModuleService", alive<Plugin::ScriptModuleService>},
    {"Plugin::CommonPluginService", alive<Plugin::CommonPluginService>},
    {"Cache::CacheService", alive<Cache::CacheService>},
    {"Effect::EffectService", alive<Effect::EffectService>},
    {"Undo::UndoService", alive<Undo::UndoService>},
    {"Edit::EditService", alive<Edit::EditService>},
    {"Render::RenderService", alive<Render::RenderService>},
    {"Component::PreviewEditComponent", alive<Component::PreviewEditComponent>},
    {"Component::SettingComponent", alive<Component::SettingComponent>},
    {"Component::EffectColorSettingComponent", alive<Component::EffectColorSettingComponent>},
    {"Component::EffectTextSettingComponent", alive<Component::EffectTextSettingComponent>},
    {"Component::EffectTimeSettingComponent", alive<Component::EffectTimeSettingComponent>},
    {"Component::SceneListComponent", alive<Component::SceneListComponent>},
    {"Component::ObjectListComponent", alive<Component::ObjectListComponent>},
    {"Component::LogComponent", alive<Component::LogComponent>},
    {"Menu::MenuSet", alive<Menu::MenuSet>},
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::Ui::setHeadless(true);
        System::recoverySaved = false;
        System::restartRequested = false;
        std::filesystem::create_directories(data.file("Language"));
        std::filesystem::create_directories(data.file("Log"));
        options.settings.data = data.wpath();
        // The installation folder's configuration, as the program ships it.
        const char* source = std::getenv("TORIVA_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        options.settings.install = System::String::utf8ToWide(std::string(source) + "/defaults");
        options.log.folder = data.wfile(L"Log");
        options.log.debugger = false;
        options.translate.folder = data.wfile(L"Language");
        options.translate.uiLanguage = [] { return uint16_t(0x0411); };
        options.observer = [this](bool created, const char* name) {
            record.push_back(std::string(created ? "create " : "release ") + name);
            if (const auto it = slotOf.find(name); it != slotOf.end()) {
                EXPECT_EQ(it->second(), created) << name;
            }
            if (!created) return;
            if (name == failAfter) throw System::makeMessageException("Test::Service::Service", "broken");
            if (auto* events = System::getInstance<Event::EventService>(); events && name == creationOrder.back()) {
                events->applicationBegin.add(this, [this] {
                    record.push_back("begin");
                    if (begin) begin();
                });
                events->applicationEnd.add(this, [this] { record.push_back("end"); });
            }
        };
    }
    void TearDown() override
    {
        System::Recovery::setStopAutoBackup({});
        System::Recovery::setApplicationRecovery({});
        Platform::Ui::setHeadless(false);
    }

    // Runs the program to its end; returns what its boxes wrote.
    std::string run()
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(App::runApplication(options), 0);
        return testing::internal::GetCapturedStderr();
    }

    static std::vector<std::string> prefixed(const char* prefix, std::vector<std::string> names, bool reverse)
    {
        if (reverse) std::reverse(names.begin(), names.end());
        for (auto& n : names) n = prefix + n;
        return names;
    }

    std::vector<std::string> record;
    std::string failAfter;
    std::function<void()> begin;
    TempDir data;
    App::StartOptions options;
};

}  // namespace

TEST_F(ApplicationTest, StartUpCreatesInOrderAndShutdownReleasesInReverseWritingTheSettings)
{
    bool connected = false, stoppedAtEnd = false;
    int endOwner = 0;
    begin = [&] {
        // The caches are connected to the render and edit services, and
        // stopped by the time the application-end event runs.
        auto* caches = Cache::CacheService::find();
        auto* render = System::getInstance<Render::RenderService>();
        auto* edit = System::getInstance<Edit::EditService>();
        connected = caches && render && edit && render->video.hooks.rollFrameUsage && edit->hooks.dropSceneMedia;
        System::getInstance<Event::EventService>()->applicationEnd.add(&endOwner, [&] {
            auto* stopped = Cache::CacheService::find();
            stoppedAtEnd = stopped && stopped->image.cache.isStopped() && stopped->audio.cache.isStopped() &&
                           stopped->vram.cache.isStopped();
        });
        Platform::Ui::postQuitMessage(0);
    };
    const std::string boxes = run();
    std::vector<std::string> expected = prefixed("create ", creationOrder, false);
    expected.push_back("begin");
    expected.push_back("end");
    for (auto& r : prefixed("release ", creationOrder, true)) expected.push_back(r);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(boxes, "");
    EXPECT_EQ(System::getInstance<Setting::SettingService>(), nullptr);
    EXPECT_EQ(System::getInstance<Event::EventService>(), nullptr);

    // Every bound section reached the file, which was written at the end.
    System::IniFile written;
    written.loadFile(data.wfile(L"toriva2.ini"));
    EXPECT_EQ(written.getValue("Translate", "Language").text, "");
    EXPECT_EQ(written.getValue("Logger", "MaxViewLine").text, "200");
    EXPECT_EQ(written.getValue("Edit", "ProjectWidth").text, "1920");
    EXPECT_EQ(written.getValue("Cache", "ImageCacheSize").text, "768");
    EXPECT_EQ(written.getValue("Cache", "AudioCacheSize").text, "64");
    EXPECT_EQ(written.getValue("Cache", "VramCacheSize").text, "384");
    EXPECT_TRUE(connected);
    EXPECT_TRUE(stoppedAtEnd);
}

TEST_F(ApplicationTest, AnExceptionLeavingAHandlerTakesTheFatalPathAndStillShutsDownInOrder)
{
    std::vector<std::string> hooks;
    Platform::Ui::Hwnd window = 0;
    begin = [&] {
        // In place of the edit service's own hooks, which it set when it was made.
        System::Recovery::setStopAutoBackup([&] { hooks.push_back(System::recoverySaved ? "stop, flagged" : "stop"); });
        System::Recovery::setApplicationRecovery([&] {
            hooks.push_back("backup");
            // The service of a running program is still there to be saved.
            EXPECT_NE(System::getInstance<Translate::TranslateService>(), nullptr);
        });
        window = Platform::Ui::createMessageWindow([](Platform::Ui::Hwnd, uint32_t message, Platform::Ui::WParam,
                                                      Platform::Ui::LParam) -> Platform::Ui::LResult {
            if (message == Platform::Ui::WmUser + 1)
                throw System::makeMessageException("Edit::EditService::saveProject", "project save failed.");
            return 0;
        });
        // The language the user picked while the program ran must survive.
        System::getInstance<Translate::TranslateService>()->language = L"fr";
        Platform::Ui::postMessage(window, Platform::Ui::WmUser + 1, 0, 0);
    };
    const std::string boxes = run();

    EXPECT_EQ(boxes,
              "Toriva Kelmat2 [2.0beta18] : Application Exception\n"
              "project save failed.\n\n[Place]\nEdit::EditService::saveProject()"
              "\n\nプロジェクトをバックアップしてアプリケーションを終了します\n");
    EXPECT_EQ(hooks, (std::vector<std::string>{"stop, flagged", "backup"}));
    EXPECT_TRUE(System::recoverySaved);
    const auto end = std::find(record.begin(), record.end(), "end");
    ASSERT_NE(end, record.end());
    EXPECT_EQ(std::vector<std::string>(end + 1, record.end()), prefixed("release ", creationOrder, true));

    System::IniFile written;
    written.loadFile(data.wfile(L"toriva2.ini"));
    EXPECT_EQ(written.getValue("Translate", "Language").text, "fr");
    EXPECT_EQ(written.getValue("Logger", "FileLogLevel").text, "4");
    // The error went to the log file while the log service lived.
    bool logged = false;
    for (const auto& e : std::filesystem::directory_iterator(data.file("Log")))
        logged |= readFile(e.path()).find("show exception dialog.") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ApplicationTest, AFailingStartUpReleasesWhatWasCreatedShowsTheBoxAndFiresNoEnd)
{
    failAfter = "Translate::TranslateService";
    const std::string boxes = run();
    const std::vector<std::string> expected = {
        "create Setting::SettingService",     "create MainThreadPriority",           "create Log::LogService",
        "create Translate::TranslateService", "release Translate::TranslateService", "release Log::LogService",
        "release MainThreadPriority",         "release Setting::SettingService",
    };
    EXPECT_EQ(record, expected);
    EXPECT_EQ(boxes,
              "Toriva Kelmat2 [2.0beta18] : Application Exception\nbroken\n\n[Place]\nTest::Service::Service()\n");
    EXPECT_FALSE(System::recoverySaved);
    EXPECT_TRUE(std::filesystem::exists(data.file("toriva2.ini")));
}

TEST_F(ApplicationTest, ARequestedRestartStartsTheProgramAgainWithRestartAfterEverythingIsReleased)
{
    const std::string script = data.file("restart.sh");
    const std::string out = data.file("restart.out");
    writeFile(script, "#!/bin/sh\n[ -f '" + data.file("toriva2.ini") + "' ] && echo settings > '" + out +
                          ".tmp'\necho \"$#:$*\" >> '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
    ::chmod(script.c_str(), 0755);
    options.restartProgram = script;
    begin = [] {
        System::restartRequested = true;
        Platform::Ui::postQuitMessage(0);
    };
    run();
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(out), "settings\n1:-restart\n");
}

TEST_F(ApplicationTest, AnAcceptedInstallSavesTheProjectEndsTheLoopCopiesTheFileAndRestarts)
{
    const std::string script = data.file("restart.sh");
    const std::string out = data.file("restart.out");
    writeFile(script, "#!/bin/sh\necho \"$*\" > '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
    ::chmod(script.c_str(), 0755);
    options.restartProgram = script;
    writeFile(data.file("dropped.tvi2"), "plug-in bytes");
    Plugin::ModuleService::setQuestion(
        [](const std::wstring& key, bool installing) { return installing && key == L"dropped.tvi2"; });
    bool ended = false;
    begin = [&] {
        auto* modules = System::getInstance<Plugin::ModuleService>();
        ASSERT_NE(modules, nullptr);
        ended = modules->installFiles({data.wfile(L"dropped.tvi2")});
    };
    run();
    Plugin::ModuleService::setQuestion({});
    EXPECT_TRUE(ended);
    EXPECT_NE(std::find(record.begin(), record.end(), "end"), record.end());
    const std::string appData = System::FileName::toNative(System::FileName::expanded(L"%AppData%"));
    EXPECT_TRUE(std::filesystem::exists(appData + "/restart.tvp2"));
    const std::string installed = System::FileName::toNative(System::FileName::expanded(L"%Plugin%/dropped.tvi2"));
    EXPECT_EQ(readFile(installed), "plug-in bytes");
    // The plug-in folder is the test process's own: left there, the bytes are
    // loaded as a plug-in by every later start in this process.
    std::filesystem::remove(installed);
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(out), "-restart\n");
}

TEST_F(ApplicationTest, ARecoverableErrorIsLoggedAndShownInTheChosenLanguage)
{
    writeFile(data.file("Language/en.tvl2"), "[Message]\r\n保存できません=Cannot save\r\n");
    writeFile(data.file("toriva2.ini"), "[Translate]\r\nLanguage=en\r\n[Logger]\r\nFileLogLevel=4\r\n");
    begin = [] {
        System::ErrorDialog::showError(L"保存できません");
        Platform::Ui::postQuitMessage(0);
    };
    EXPECT_EQ(run(), "Toriva Kelmat2\nCannot save\n");
    bool logged = false;
    for (const auto& e : std::filesystem::directory_iterator(data.file("Log")))
        logged |= readFile(e.path()).find("show error dialog.") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ApplicationTest, AWorkerTaskExceptionIsRethrownOnTheUiThreadAndIsFatal)
{
    int backups = 0;
    std::unique_ptr<Worker::WorkerThread> worker;
    begin = [&] {
        System::Recovery::setApplicationRecovery([&] { ++backups; });
        worker = std::make_unique<Worker::WorkerThread>("RenderVideoWorker");
        worker->post(0, [] { throw System::makeMessageException("Render::RenderService::render", "render failed."); });
    };
    const std::string boxes = run();
    worker.reset();
    EXPECT_EQ(boxes,
              "Toriva Kelmat2 [2.0beta18] : Application Exception\n"
              "render failed.\n\n[Place]\nRender::RenderService::render()"
              "\n\nプロジェクトをバックアップしてアプリケーションを終了します\n");
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(System::recoverySaved);
    EXPECT_EQ(record.back(), "release Setting::SettingService");
}

TEST_F(ApplicationTest, ExplorerWindowNumMakesThatManyExplorersAndNoneLeaveTheBookmarkFileAlone)
{
    const std::string bookmarks = System::FileName::toNative(Component::ExplorerComponent::bookmarkFile());
    // LF lines: a save would write CR LF.
    const std::string kept = "[bookmark.0]\nname=a\npath=/a\n";
    writeFile(bookmarks, kept);
    writeFile(data.file("style.conf"), "[Layout]\r\nExplorerWindowNum=0\r\n");
    size_t made = 99;
    begin = [&] {
        made = App::explorerWindows().size();
        Platform::Ui::postQuitMessage(0);
    };
    run();
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(readFile(bookmarks), kept);

    writeFile(data.file("style.conf"), "[Layout]\r\nExplorerWindowNum=3\r\n");
    std::vector<std::wstring> titles;
    std::vector<bool> hidden;
    begin = [&] {
        for (auto* e : App::explorerWindows()) {
            titles.push_back(e->title);
            hidden.push_back(e->isHidden());
        }
        Platform::Ui::postQuitMessage(0);
    };
    run();
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"メディアエクスプローラー:1", L"メディアエクスプローラー:2",
                                                 L"メディアエクスプローラー:3"}));
    EXPECT_EQ(hidden, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(readFile(bookmarks), "[bookmark.0]\r\nname=a\r\npath=/a\r\n");
    std::filesystem::remove(bookmarks);
}
