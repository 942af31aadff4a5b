// The edit service's files: new, open, save, close, the histories and the
// automatic backups, the start-up project, and the recovery after a crash or
// a hang.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/ProcessFlags.h"
#include "core/RecoveryHooks.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/EditService.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "platform/os/Error.h"
#include "platform/os/FatalSignals.h"
#include "platform/os/Files.h"
#include "platform/os/Heap.h"
#include "platform/ui/MessageLoop.h"

namespace Edit {

namespace {

// The UI loop beats every second (more often when the hang time is short).
constexpr uint32_t heartbeatMilliseconds = 1000;
// The crashing thread waits at most this long for the recovery files.
constexpr uint32_t fatalRecoveryMilliseconds = 10000;
// The recovery waits this long for the lock before it saves without it.
constexpr auto recoveryLockWait = std::chrono::milliseconds(1000);

std::wstring fileNameOf(const std::wstring& path)
{
    const auto p = path.find_last_of(L"\\/");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return System::FileName::toLowerAscii(a) == System::FileName::toLowerAscii(b);
}

void logCurrentScene(const char* place, const Scene& scene)
{
    System::Log::infoW(place, L"set current scnene [%s](%d)", scene.name, scene.id);
}

template <class List>
void notifySwallowing(List& list)
{
    try {
        list.notify();
    } catch (...) {
        // A handler that fails ends the list; the operation goes on.
    }
}

}  // namespace

EditFiles::EditFiles()
{
    if (auto file = Setting::SettingService::mainSettingsReference())
        binding = std::make_unique<System::Config::SectionBinding>(settings.section, *file);
}

EditFiles::~EditFiles()
{
    System::Recovery::setStopAutoBackup({});
    System::Recovery::setApplicationRecovery({});
    if (recoveryStarted) Platform::Os::stopFatalSignalRecovery();
    watchdog.reset();
    try {
        heartbeat.clear();
    } catch (const std::exception&) {
        // Logged by its builder.
    }
    backupHistory.stopAutoBackupTimer();
    projectHistory.save();
    backupHistory.save();
    binding.reset();
}

std::unique_ptr<EditFiles> EditService::makeFiles(EditService& service)
{
    auto files = std::make_unique<EditFiles>();
    files->projectHistory.load();
    files->backupHistory.load();
    files->backupHistory.setSaveFunction(
        [&service](const std::wstring& path) { return service.saveProject(path, true); });
    if (Event::EventService* events = service.events_.get()) {
        service.events_.add(events->applicationBegin, [&service] { service.applicationBegin(); });
        service.events_.add(events->applicationEnd, [&service] { service.applicationEnd(); });
    }
    System::Recovery::setStopAutoBackup([&service] { service.files_->backupHistory.stopAutoBackupTimer(); });
    System::Recovery::setApplicationRecovery([&service] { service.applicationRecovery(); });
    return files;
}

void EditService::applicationEnd()
{
    files_->backupHistory.stopAutoBackupTimer();
    if (files_->settings.editResume && !System::recoverySaved)
        saveProject(System::FileName::expanded(L"%AppData%\\resume.tvp2"), true);
}

void EditService::updateScene(int32_t id)
{
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    section.scene = currentScene_;
    logCurrentScene("Edit::EditService::updateScene", *currentScene_);
}

bool EditService::confirmDiscardProject()
{
    if (System::restartRequested || !undo_ || !undo_->modified) return true;
    return askWarning(L"現在の編集データは破棄されますがよろしいですか？");
}

void EditService::closeProject()
{
    // Dropping a large project keeps the loop busy: that is no hang.
    Platform::Os::HangWatchdog::Pause pause(files_->watchdog.get());
    UpdateSection section(*this);
    if (undo_) undo_->modified = false;
    copyBuffer_.clear();
    project_.clear();
    // A large project leaves its pages to the heap; the next one, or the
    // rest of the system, gets them back.
    Platform::Os::trimHeap();
    if (events_.get()) notifySwallowing(events_->projectLoaded);
    section.notifySceneChanged = true;
    section.sceneId = 0;
    setCurrentScene(0);
    section.scene = currentScene_;
    logCurrentScene("Edit::EditService::closeProject", *currentScene_);
}

bool EditService::createProject()
{
    if (!confirmDiscardProject()) return false;
    Setting::SettingService* settings = System::getInstance<Setting::SettingService>();
    NewProjectValues values;
    if (settings) {
        values = {settings->projectWidth, settings->projectHeight, settings->projectVideoRate,
                  settings->projectVideoScale, settings->projectAudioRate};
    }
    if (!fileHooks.showNewProjectDialog || !fileHooks.showNewProjectDialog(values)) return false;

    closeProject();
    System::Log::info("Edit::EditService::createProject", "create project file");
    {
        UpdateSection section(*this);
        section.notifySceneChanged = true;
        section.sceneId = 0;
        setCurrentScene(0);
        section.scene = currentScene_;
        logCurrentScene("Edit::EditService::createProject", *currentScene_);
        Scene& scene = *currentScene_;
        scene.width = values.width;
        scene.height = values.height;
        scene.videoRate = values.videoRate;
        scene.videoScale = values.videoScale;
        scene.audioRate = values.audioRate;
        const EditSettings& s = files_->settings;
        files_->backupHistory.updateAutoBackupTimer(s.autoBackup != 0, s.autoBackupInterval, s.autoBackupFileMax);
    }
    if (settings) {
        settings->projectWidth = values.width;
        settings->projectHeight = values.height;
        settings->projectVideoRate = values.videoRate;
        settings->projectVideoScale = values.videoScale;
        settings->projectAudioRate = values.audioRate;
    }
    return true;
}

bool EditService::loadProject(const std::wstring& path, bool confirm, bool adoptPath)
{
    if (!Platform::Os::fileExists(System::FileName::toNative(System::FileName::expanded(path)))) {
        showErrorBox(L"指定のファイルが存在しません");
        return false;
    }
    if (confirm && !confirmDiscardProject()) return false;

    // The whole load, the close of the old project included, is long work of
    // the loop and no hang.
    Platform::Os::HangWatchdog::Pause pause(files_->watchdog.get());
    closeProject();
    System::Log::infoW("Edit::EditService::loadProject", L"load project file : %s", path);
    if (fileHooks.setFooterText) fileHooks.setFooterText(L"Loading...");

    bool loaded = true;
    ProjectFile::LoadResult result;
    {
        UpdateSection section(*this);
        try {
            result = ProjectFile::load(project_, path);
        } catch (const std::exception&) {
            // An unreadable file leaves an empty project that names no file,
            // so that no later save can overwrite the file with it.
            loaded = false;
            project_.clear();
            postErrorBox(L"プロジェクトの読み込みに失敗しました");
        }
        if (loaded && adoptPath) {
            const std::wstring stored = project_.path;
            // A path relative to where the program started names the file
            // only there: the project and its history keep it absolute.
            const std::wstring opened = System::FileName::absolute(System::FileName::expanded(path));
            if (!stored.empty() && !fileNameOf(stored).empty() && !equalIgnoringCase(stored, opened))
                ProjectFile::updateEffectItemFilePath(project_, opened, askWarning);
            project_.path = opened;
        }
        if (events_.get()) notifySwallowing(events_->projectLoaded);
        section.notifySceneChanged = true;
        section.sceneId = project_.currentSceneId;
        setCurrentScene(project_.currentSceneId);
        section.scene = currentScene_;
        logCurrentScene("Edit::EditService::loadProject", *currentScene_);
        if (fileHooks.setFooterText) fileHooks.setFooterText(L"");
        if (loaded) files_->projectHistory.addFile(project_.path);
    }
    // A cut file loads what stood before the cut; a save would make the loss
    // final, so the user hears of it first. One load, one box.
    std::wstring problems;
    if (result.failedObjects > 0) problems = L"一部のオブジェクトの読み込みに失敗しました";
    if (result.incomplete) {
        if (!problems.empty()) problems += L"\n\n";
        problems += L"プロジェクトファイルが途中で終わっています。一部が欠けている可能性があります";
    }
    if (!problems.empty()) postErrorBox(problems);
    return loaded;
}

bool EditService::saveProject(const std::wstring& path, bool silent)
{
    System::Log::infoW("Edit::EditService::saveProject", L"save project file : %s", path);
    if (!silent && fileHooks.setFooterText) fileHooks.setFooterText(L"Saving...");
    if (events_.get()) notifySwallowing(events_->projectSaving);

    bool saved = true;
    {
        Platform::Os::HangWatchdog::Pause pause(files_->watchdog.get());
        try {
            // The silent saves are the backups and the saves for the next
            // start: they keep every object they can.
            ProjectFile::save(project_, path, silent ? ProjectFile::SaveMode::Salvage : ProjectFile::SaveMode::Whole);
            // A backup is no save of the user's project: its changes stay unsaved.
            if (!silent && undo_) undo_->modified = false;
        } catch (const std::exception& e) {
            saved = false;
            reportSaveFailure(path, e);
        }
    }
    if (!silent) {
        if (fileHooks.setFooterText) fileHooks.setFooterText(L"");
        files_->projectHistory.addFile(project_.path);
    }
    return saved;
}

void EditService::reportSaveFailure(const std::wstring& path, const std::exception& e)
{
    const std::wstring reason = System::String::fromAnsi(e.what());
    System::Log::errorW("Edit::EditService::saveProject", L"failed to save project. file=%s\n%s", path, reason);
    // After the loop no box can be shown: the text goes where the user who
    // ended the program can still see it.
    if (Platform::Ui::messageLoopEnded()) {
        // With the system's reason, which the text of some failures leaves to the log.
        const std::string why = System::systemReasonOf(e);
        const std::wstring subject = why.empty() ? path : path + L" (" + System::String::fromAnsi(why) + L")";
        const std::string text = System::String::wideToUtf8(
            System::String::formatWide(L"プロジェクトの保存に失敗しました: %s\n%s\n", subject, reason));
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return;
    }
    postErrorBox(L"プロジェクトの保存に失敗しました");
}

bool EditService::saveProjectAs()
{
    std::wstring chosen = project_.path;
    if (!fileHooks.showSaveDialog || !fileHooks.showSaveDialog(chosen)) return false;
    if (chosen != project_.path) {
        UpdateSection section(*this);
        section.notifySceneChanged = true;
        section.sceneId = currentScene_->id;
        project_.path = System::FileName::expanded(chosen);
    }
    return saveProject(chosen, false);
}

bool EditService::saveCurrentProject()
{
    if (!fileNameOf(project_.path).empty()) return saveProject(project_.path, false);
    return saveProjectAs();
}

CommandLineOptions EditService::parseCommandLine()
{
    return parseProcessCommandLine();
}

void EditService::applicationBegin()
{
    applicationBegin(parseCommandLine());
}

void EditService::applicationBegin(const CommandLineOptions& options)
{
    StartupActions actions;
    actions.loadProject = [this](const std::wstring& path, bool confirm, bool adopt) {
        return loadProject(path, confirm, adopt);
    };
    actions.ask = [](const std::wstring& text) { return askWarning(text); };
    actions.showCurrentScene = [this] {
        if (events_.get()) events_->currentSceneChanged.notify(project_.currentSceneId);
    };
    openStartupProject(options, files_->settings.editResume != 0, actions);
    applyFileSettings();
    startRecovery();
}

void EditService::applyFileSettings()
{
    const EditSettings& s = files_->settings;
    files_->projectHistory.setLimit(s.historyFileMax);
    files_->projectHistory.trim();
    files_->backupHistory.setLimit(s.autoBackupFileMax);
    files_->backupHistory.trim();
    files_->backupHistory.updateAutoBackupTimer(s.autoBackup != 0, s.autoBackupInterval, s.autoBackupFileMax);
}

void EditService::startRecovery()
{
    if (files_->recoveryStarted) return;
    if (!Platform::Os::startFatalSignalRecovery([this](int) { applicationRecovery(); }, fatalRecoveryMilliseconds))
        throw System::makeHResultException("RegisterApplicationRecoveryCallback", "Edit::EditService::applicationBegin",
                                           Platform::Os::hresultFromWin32(Platform::Os::lastError()));
    files_->recoveryStarted = true;
    // A hung UI loop gets the same rescue, and the program goes on.
    files_->watchdog = std::make_unique<Platform::Os::HangWatchdog>(EditFiles::hangMilliseconds, [this] {
        System::Log::warn("Edit::EditService::applicationRecovery", "the UI thread does not respond.");
        applicationRecovery();
    });
    try {
        Platform::Os::HangWatchdog* watchdog = files_->watchdog.get();
        files_->heartbeat.set(std::min(heartbeatMilliseconds, EditFiles::hangMilliseconds / 4),
                              [watchdog] { watchdog->beat(); });
    } catch (const std::exception&) {
        // Without a UI loop there is nothing to watch.
        files_->watchdog.reset();
    }
}

bool EditService::writeRecoveryFile(const std::wstring& path)
{
    // On the recovery thread no handler and no box of the UI may run; the
    // file is written as it is.
    try {
        ProjectFile::save(project_, path, ProjectFile::SaveMode::Salvage);
        return true;
    } catch (const std::exception& e) {
        System::Log::error("Edit::EditService::applicationRecovery", "failed to save project.\n%s", e.what());
        const std::string text = "failed to save the recovery project: " + std::string(e.what()) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        return false;
    }
}

void EditService::applicationRecovery()
{
    // The project is read under the shared lock when it can be had soon; a
    // UI thread that hangs inside an edit must not stop the rescue.
    bool locked = false;
    const auto deadline = std::chrono::steady_clock::now() + recoveryLockWait;
    while (!(locked = lock_.tryLockShared()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    try {
        writeRecoveryProject([this](const std::wstring& path) { return writeRecoveryFile(path); });
    } catch (...) {
        if (locked) lock_.unlockShared();
        throw;
    }
    if (locked) lock_.unlockShared();
}

}  // namespace Edit
