#include "effect/MovementParams.h"

#include <exception>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/ErrorBox.h"
#include "effect/MovementParamsFile.h"
#include "platform/os/Files.h"

namespace Effect {
namespace {

// The file name without folder and last extension; both separators count.
std::wstring baseName(const std::wstring& path)
{
    return System::FileName::getBaseName(path);
}

void showFailure(const std::wstring& subject, const std::wstring& reason)
{
    ErrorBox::show(System::String::formatWide(L"Failed to register movement params. [%s]\n\n%s", subject, reason));
}

}  // namespace

MovementParamsDefine::MovementParamsDefine(std::wstring name, std::vector<double> values, int32_t order)
    : MenuDefineBase("Params", name, order, L"", true), name_(std::move(name)), values_(std::move(values))
{
}

void MovementParamsDefine::saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values)
{
    System::Log::infoW("Effect::MovementParamsDefine::saveMovementParamsFile", L"save movement params file : %s", path);
    System::File::saveReplacing(System::FileName::expanded(path), MovementParamsFile::formatFile(values));
}

void MovementParamsManager::reloadMovementParams()
{
    presets_.clear();
    registerMovementParams(L"%AppInstall%\\preset.params", true);
    const std::wstring folder = System::FileName::expanded(L"%Default%");
    for (const auto& entry : System::File::findFiles(folder + L"/*.params", &folder))
        registerMovementParams(entry.path, false);
}

void MovementParamsManager::registerMovementParams(const std::wstring& path, bool builtIn)
{
    try {
        const std::wstring expanded = System::FileName::expanded(path);
        const std::wstring fileName = baseName(expanded);
        // A file that is not there is no failure, and says nothing.
        if (!Platform::Os::fileExists(System::FileName::toNative(expanded))) return;
        std::string bytes;
        if (!System::File::readBytes(expanded, bytes)) return;
        const auto entries = MovementParamsFile::readEntries(bytes);
        for (const auto& entry : entries) {
            std::wstring name;
            if (entries.size() == 1)
                name = fileName;
            else if (builtIn)
                name = System::String::utf8ToWide(entry.name);
            else
                name = System::String::utf8ToWide(entry.name) + L"@" + fileName;
            const int32_t order = order_++;
            auto values = MovementParamsFile::parseValues(entry.values);
            if (presets_.contains(name)) {
                showFailure(name, L"Duplicate params with the same key exist.");
                continue;
            }
            presets_.emplace(name, std::make_unique<MovementParamsDefine>(name, std::move(values), order));
            System::Log::infoW("Effect::MovementParamsManager::registerMovementParams",
                               L"register movement params [%s]", name);
        }
    } catch (const std::exception& e) {
        showFailure(path, System::String::fromAnsi(e.what()));
    }
}

std::vector<MovementParamsDefine*> MovementParamsManager::getMovementParamsList() const
{
    std::vector<MovementParamsDefine*> list;
    list.reserve(presets_.size());
    for (const auto& [name, define] : presets_) list.push_back(define.get());
    sortByOrder(list);
    return list;
}

std::vector<std::wstring> MovementParamsManager::getCategoryList() const
{
    std::vector<std::wstring> labels;
    for (const MovementParamsDefine* d : getMovementParamsList())
        if (!d->label.empty() && std::find(labels.begin(), labels.end(), d->label) == labels.end())
            labels.push_back(d->label);
    return labels;
}

const MovementParamsDefine* MovementParamsManager::find(const std::wstring& name) const
{
    const auto it = presets_.find(name);
    return it == presets_.end() ? nullptr : it->second.get();
}

}  // namespace Effect
