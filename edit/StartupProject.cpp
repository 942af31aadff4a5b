#include "edit/StartupProject.h"

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/ProcessFlags.h"
#include "core/StringConvert.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Files.h"

namespace Edit {

namespace {

std::string native(const std::wstring& path)
{
    return System::FileName::toNative(System::FileName::expanded(path));
}

bool exists(const std::wstring& path)
{
    return Platform::Os::fileExists(native(path));
}

}  // namespace

CommandLineOptions parseArguments(const std::vector<std::wstring>& arguments)
{
    CommandLineOptions options;
    for (const auto& argument : arguments) {
        if (!argument.empty() && argument[0] == L'-') {
            if (argument == L"-restart") {
                options[CommandLineOption::restart] = L"";
                System::Log::info("Edit::EditService::parseCommandLine", "option : restart");
            }
            continue;
        }
        if (System::FileName::getExtension(System::FileName::expanded(argument)) == L"tvp2") {
            options[CommandLineOption::project] = argument;
            System::Log::infoW("Edit::EditService::parseCommandLine", L"project : %s", argument);
        }
    }
    return options;
}

CommandLineOptions parseProcessCommandLine()
{
    std::vector<std::string> raw;
    if (!Platform::Os::commandLineArguments(raw))
        throw System::makeLastErrorException("CommandLineToArgvW", "Edit::EditService::parseCommandLine");
    std::vector<std::wstring> arguments;
    for (size_t i = 1; i < raw.size(); ++i) arguments.push_back(System::String::utf8ToWide(raw[i]));
    return parseArguments(arguments);
}

CommandLineOptions openStartupProject(CommandLineOptions options, bool editResume, const StartupActions& actions,
                                      const StartupFiles& files)
{
    const std::wstring recover = System::FileName::expanded(files.recover);
    if (exists(recover)) {
        if (actions.ask(L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？")) {
            options[CommandLineOption::recoveryAccepted] = L"";
            actions.loadProject(recover, false, false);
        }
        Platform::Os::deleteFile(native(recover));
    }

    if (options.count(CommandLineOption::recoveryAccepted)) return options;
    if (options.count(CommandLineOption::restart)) {
        const std::wstring restart = System::FileName::expanded(files.restart);
        if (exists(restart)) {
            actions.loadProject(restart, false, false);
            Platform::Os::deleteFile(native(restart));
        }
        return options;
    }
    if (const auto it = options.find(CommandLineOption::project); it != options.end()) {
        actions.loadProject(it->second, false, true);
        return options;
    }
    if (editResume) {
        const std::wstring resume = System::FileName::expanded(files.resume);
        if (exists(resume)) actions.loadProject(resume, false, false);
        return options;
    }
    actions.showCurrentScene();
    return options;
}

std::wstring writeRecoveryProject(const std::function<bool(const std::wstring&)>& saveSilently,
                                  const StartupFiles& files)
{
    System::recoverySaved = true;
    const std::wstring backup = System::FileName::makeTimestampName(files.backupFolder, L"ExceptionBackup", L"tvp2");
    System::Log::infoW("Edit::EditService::applicationRecovery", L"exception backup : %s", backup);
    if (!saveSilently(backup)) return {};
    // A copy through a temporary name, renamed over the old crash project.
    const std::string target = native(files.recover);
    const std::string temporary = target + ".tmp";
    if (Platform::Os::copyFile(native(backup), temporary, false)) {
        if (!Platform::Os::replaceFile(temporary, target)) Platform::Os::deleteFile(temporary);
    }
    Platform::Os::deleteFile(native(files.resume));
    return backup;
}

}  // namespace Edit
