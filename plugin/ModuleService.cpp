#include "plugin/ModuleService.h"

#include <algorithm>
#include <utility>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/ProcessFlags.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "effect/RegistryHooks.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/ui/MessageBox.h"

namespace Plugin {

namespace {

ModuleService::Question& questionHook()
{
    static ModuleService::Question hook;
    return hook;
}

ModuleService::ProjectSaver& projectSaver()
{
    static ModuleService::ProjectSaver saver;
    return saver;
}

ModuleService::QuitRequest& quitRequest()
{
    static ModuleService::QuitRequest quit;
    return quit;
}

std::wstring dialogText(const std::wstring& text)
{
    auto* service = Translate::translateService();
    if (!Translate::translationActive || !service) return text;
    return service->translateText(Translate::Table::Dialog, text);
}

// The warning box standing in for the question dialog: Enter and a run
// without a display answer with refusal, so only a deliberate choice trusts.
bool askWithBox(const std::wstring& key, bool installing)
{
    const std::wstring title =
        dialogText(installing ? L"プラグイン・スクリプトのインストール" : L"スクリプト・プラグインの追加");
    std::wstring text = dialogText(installing ? L"下記のプラグインまたはスクリプトのファイルをインストールします"
                                              : L"下記のプラグインまたはスクリプトのファイルが追加されています");
    text += L"\n\n" + key + L"\n\n";
    text += dialogText(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
    text += L"\n" + dialogText(L"信頼できる開発元から提供されていることを確認して使用してください") + L"\n\n";
    text += dialogText(installing ? L"※インストール後にアプリケーションを再起動します"
                                  : L"※使用しない場合はファイルを削除してください");
    text += L"\n\n" + dialogText(L"このプラグイン・スクリプトを信頼して使用する") + L" / " +
            dialogText(installing ? L"インストールしない" : L"使用しない");
    const int answer = Platform::Ui::messageBox(
        text, title, Platform::Ui::MbYesNo | Platform::Ui::MbIconWarning | Platform::Ui::MbDefButton2);
    return answer == Platform::Ui::IdYes;
}

bool ask(const std::wstring& key, bool installing)
{
    if (const auto& hook = questionHook()) return hook(key, installing);
    return askWithBox(key, installing);
}

std::wstring lastPart(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

constexpr const wchar_t* pluginExtensions[] = {L"tvi2", L"tvo2", L"tvf2", L"tvx2"};
constexpr const wchar_t* scriptExtensions[] = {L"mod2", L"anm2", L"obj2", L"cam2", L"scn2", L"tra2"};

int32_t installType(const std::wstring& name)
{
    const std::wstring ext = System::FileName::getExtension(name);
    for (const wchar_t* e : pluginExtensions)
        if (ext == e) return 1;
    for (const wchar_t* e : scriptExtensions)
        if (ext == e) return 2;
    return 0;
}

}  // namespace

void ModuleService::setQuestion(Question question)
{
    questionHook() = std::move(question);
}

bool ModuleService::hasQuestion()
{
    return static_cast<bool>(questionHook());
}

void ModuleService::setProjectSaver(ProjectSaver saver)
{
    projectSaver() = std::move(saver);
}

void ModuleService::setQuitRequest(QuitRequest quit)
{
    quitRequest() = std::move(quit);
}

ModuleService::ModuleService(std::wstring trustFile) : trustFile_(std::move(trustFile))
{
    loadTrustList();
    Effect::RegistryHooks::setScriptTrustCheck([this](const std::wstring& name, const std::wstring* folder) {
        return confirmTrustModule(name, folder, false);
    });
}

ModuleService::~ModuleService()
{
    Effect::RegistryHooks::setScriptTrustCheck({});
    executeInstallPluginScriptFile();
}

void ModuleService::readTrustList(const System::IniFile& file, std::unordered_map<std::wstring, Trust>& map)
{
    for (const std::string& name : file.sortedSectionNames()) {
        try {
            const int32_t trust = file.getSection(name).getValue("trust").toInt();
            map.try_emplace(System::String::utf8ToWide(name), Trust{trust, false, false});
        } catch (const std::exception&) {
            // Already logged; the entry is asked about again.
        }
    }
}

void ModuleService::loadTrustList()
{
    trust_.clear();
    try {
        System::IniFile file;
        file.loadFile(System::FileName::expanded(trustFile_));
        readTrustList(file, trust_);
    } catch (const std::exception&) {
        // An unreadable list asks about every module again.
    }
}

std::string ModuleService::trustListText(const std::unordered_map<std::wstring, Trust>& map)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& [key, entry] : map) {
        if (!entry.seen) continue;
        std::string name = System::String::wideToUtf8(key);
        // A key that cannot stand in a section header is not kept.
        if (name.find_first_of("\r\n]") != std::string::npos || name.empty()) continue;
        entries.emplace_back(std::move(name), entry.trust);
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& [name, trust] : entries) text += "[" + name + "]\r\ntrust=" + std::to_string(trust) + "\r\n";
    return text;
}

void ModuleService::saveTrustList()
{
    const bool unchanged = std::all_of(trust_.begin(), trust_.end(),
                                       [](const auto& entry) { return entry.second.seen && !entry.second.changed; });
    if (unchanged) return;
    const std::wstring path = System::FileName::expanded(trustFile_);
    System::Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path);
    try {
        System::File::saveReplacing(path, trustListText(trust_));
        for (auto& [key, entry] : trust_) entry.changed = false;
    } catch (const std::exception& e) {
        System::Log::error("Plugin::ModuleService::saveTrustList", "%s", e.what());
    }
}

bool ModuleService::confirmTrustModule(const std::wstring& name, const std::wstring* folder, bool installing)
{
    const std::wstring key = folder && !folder->empty() ? *folder + L"\\" + name : name;
    if (!installing) {
        if (auto found = trust_.find(key); found != trust_.end()) {
            found->second.seen = true;
            if (found->second.trust != 0) return true;
        }
    }
    if (!ask(key, installing)) return false;
    trust_[key] = Trust{1, true, true};
    return true;
}

bool ModuleService::checkTrustPlugin(const std::wstring& path)
{
    return confirmTrustModule(lastPart(path), nullptr, false);
}

bool ModuleService::isInstallFiles(const std::vector<std::wstring>& paths)
{
    return std::all_of(paths.begin(), paths.end(), [](const std::wstring& p) { return installType(p) != 0; });
}

int32_t ModuleService::getInstallFileType(const std::wstring& name)
{
    const int32_t type = installType(name);
    if (type == 0)
        throw System::makeMessageException("Plugin::ModuleService::getInstallFileType", "invalid install file type");
    return type;
}

std::wstring ModuleService::getInstallPluginScriptPath(int32_t type, const std::wstring& folder)
{
    if (type == 1) return L"%Plugin%\\";
    if (type == 2) return folder.empty() ? L"%Script%\\" : L"%Script%\\" + folder + L"\\";
    throw System::makeMessageException("Plugin::ModuleService::getInstallPluginScriptPath",
                                       "invalid install file type");
}

bool ModuleService::installFiles(const std::vector<std::wstring>& paths)
{
    const size_t queuedBefore = queue_.size();
    for (const std::wstring& path : paths) {
        const std::wstring name = lastPart(path);
        const int32_t type = getInstallFileType(name);
        std::wstring folder;
        if (type == 2) {
            for (const auto& entry : System::File::findFolders(System::FileName::expanded(L"%Script%\\*"))) {
                if (Platform::Os::fileExists(System::FileName::toNative(
                        System::FileName::expanded(L"%Script%\\" + entry.path + L"\\" + name)))) {
                    folder = entry.path;
                    break;
                }
            }
        }
        if (!confirmTrustModule(name, &folder, true)) continue;
        queue_.push_back({path, System::FileName::expanded(getInstallPluginScriptPath(type, folder) + name)});
    }
    if (queue_.size() == queuedBefore) return installPending_;
    saveTrustList();
    // The project must be safe before the program ends for the restart: when
    // it cannot be saved nothing of this drop is installed and the editor
    // goes on.
    bool saved = false;
    try {
        const auto& saver = projectSaver();
        saved = saver && saver(System::FileName::expanded(L"%AppData%\\restart.tvp2"));
    } catch (const std::exception& e) {
        System::ErrorDialog::showException(e.what());
    }
    if (!saved) {
        System::Log::error("Plugin::ModuleService::installFiles", "the project could not be saved for the restart.");
        queue_.resize(queuedBefore);
        return false;
    }
    installPending_ = true;
    System::restartRequested = true;
    if (const auto& quit = quitRequest()) quit();
    return true;
}

void ModuleService::executeInstallPluginScriptFile()
{
    if (!installPending_) return;
    const char* place = "Plugin::ModuleService::executeInstallPluginScriptFile";
    for (const Install& install : queue_) {
        System::Log::infoW(place, L"install : %s", install.target);
        if (!Platform::Os::copyFile(System::FileName::toNative(install.source),
                                    System::FileName::toNative(install.target), false)) {
            try {
                throw System::makeLastErrorException("CopyFile", place);
            } catch (const std::exception& e) {
                System::ErrorDialog::showException(e.what());
            }
        }
    }
    queue_.clear();
    installPending_ = false;
}

}  // namespace Plugin
