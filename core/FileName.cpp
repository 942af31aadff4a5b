#include "core/FileName.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "core/Failure.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/StringConvert.h"
#include "platform/os/Clock.h"
#include "platform/os/Files.h"

namespace System::FileName {

namespace {

// Filled once, before any worker exists; read-only afterwards.
std::map<std::wstring, std::wstring>& variables()
{
    static std::map<std::wstring, std::wstring> table;
    return table;
}

std::once_flag variablesFilled;

size_t lastSeparator(const std::wstring& path)
{
    return path.find_last_of(L"\\/");
}

std::wstring lastComponent(const std::wstring& path)
{
    const auto p = lastSeparator(path);
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

void fillTable()
{
    const std::string exe = Platform::Os::executablePath();
    if (exe.empty()) throw makeLastErrorException("GetModuleFileNameW", "System::FileName::initializeVariableList");
    const std::wstring install = getFolder(String::utf8ToWide(exe));
    if (install.empty())
        throw makeHResultException("PathCchRemoveFileSpec", "System::FileName::initializeVariableList",
                                   static_cast<int32_t>(0x80070057));
    const std::string programData = Platform::Os::programDataFolder();
    if (programData.empty()) throw makeLastErrorException("SHGetKnownFolderPath", "System::File::getSystemDirectory");

    auto& table = variables();
    table[L"%AppInstall%"] = install;
    const std::wstring data = resolveDataFolder(install, String::utf8ToWide(programData));
    File::createDirectory(data);
    table[L"%AppData%"] = data;
    static const wchar_t* const folders[][2] = {
        {L"%Plugin%", L"Plugin"},     {L"%Script%", L"Script"}, {L"%Default%", L"Default"},
        {L"%Alias%", L"Alias"},       {L"%Figure%", L"Figure"}, {L"%Transition%", L"Transition"},
        {L"%Language%", L"Language"}, {L"%Backup%", L"Backup"}, {L"%Log%", L"Log"},
    };
    for (const auto& f : folders) {
        const std::wstring folder = data + L"/" + f[1];
        File::createDirectory(folder);
        table[f[0]] = folder;
    }
}

}  // namespace

void initializeVariableList()
{
    std::call_once(variablesFilled, fillTable);
}

std::wstring resolveDataFolder(const std::wstring& installFolder, const std::wstring& programData)
{
    const std::wstring local = installFolder + L"/data";
    if (Platform::Os::isDirectory(toNative(local))) return local;
    return programData + L"/toriva2";
}

void expandVariable(std::wstring& path)
{
    if (path.find(L'%') == std::wstring::npos) return;
    // "^%[^%]+%": a variable only counts at the very start.
    if (path.size() < 3 || path[0] != L'%') return;
    const auto end = path.find(L'%', 1);
    if (end == std::wstring::npos || end == 1) return;
    const std::wstring name = path.substr(0, end + 1);
    initializeVariableList();
    const auto& table = variables();
    const auto it = table.find(name);
    if (it == table.end()) return;
    for (size_t pos = 0; (pos = path.find(name, pos)) != std::wstring::npos; pos += it->second.size())
        path.replace(pos, name.size(), it->second);
    for (auto& c : path)
        if (c == L'\\') c = L'/';
}

std::wstring expanded(std::wstring path)
{
    expandVariable(path);
    return path;
}

std::string toNative(const std::wstring& path)
{
    std::string s = String::wideToUtf8(path);
    for (auto& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::wstring absolute(const std::wstring& path)
{
    if (path.empty()) return path;
    std::filesystem::path native(toNative(path));
    if (native.is_relative()) {
        std::error_code ec;
        const std::filesystem::path working = std::filesystem::current_path(ec);
        if (ec) return path;
        native = working / native;
    }
    return String::utf8ToWide(native.lexically_normal().string());
}

std::wstring getFolder(const std::wstring& path)
{
    const auto p = lastSeparator(path);
    return p == std::wstring::npos ? std::wstring() : path.substr(0, p);
}

std::wstring getBaseName(const std::wstring& path)
{
    const std::wstring name = lastComponent(path);
    const auto dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring getExtension(const std::wstring& path)
{
    const std::wstring name = lastComponent(path);
    const auto dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : toLowerAscii(name.substr(dot + 1));
}

std::wstring makeTimestampName(const std::wstring& folder, const std::wstring& base, const std::wstring& extension)
{
    const auto t = Platform::Os::localNow();
    std::wstring name = fmt::sprintf(L"%s_%02d-%02d-%02d_%02d-%02d-%02d-%03d", base, t.year, t.month, t.day, t.hour,
                                     t.minute, t.second, t.millisecond);
    if (name.size() > 259) name.resize(259);
    std::wstring path = folder + name + L"." + extension;
    expandVariable(path);
    return path;
}

namespace {

// The pairs of a filter list: description, then pattern list; ends at an
// empty string.
std::vector<std::wstring> filterPatterns(const std::wstring& filterList)
{
    std::vector<std::wstring> patterns;
    size_t pos = 0;
    for (;;) {
        const auto descEnd = filterList.find(L'\0', pos);
        if (descEnd == std::wstring::npos || descEnd == pos) break;
        const auto patEnd = filterList.find(L'\0', descEnd + 1);
        const std::wstring pattern =
            filterList.substr(descEnd + 1, patEnd == std::wstring::npos ? std::wstring::npos : patEnd - descEnd - 1);
        patterns.push_back(pattern);
        if (patEnd == std::wstring::npos) break;
        pos = patEnd + 1;
    }
    return patterns;
}

std::vector<std::wstring> patternExtensions(const std::wstring& patternList)
{
    std::vector<std::wstring> out;
    size_t pos = 0;
    for (;;) {
        const auto sep = patternList.find(L';', pos);
        const std::wstring entry = patternList.substr(pos, sep == std::wstring::npos ? std::wstring::npos : sep - pos);
        if (entry.size() > 2 && entry[0] == L'*' && entry[1] == L'.' && entry[2] != L'*')
            out.push_back(toLowerAscii(entry.substr(2)));
        if (sep == std::wstring::npos) break;
        pos = sep + 1;
    }
    return out;
}

}  // namespace

std::vector<std::wstring> getFilterExtensions(const std::wstring& filterList)
{
    std::vector<std::wstring> out;
    for (const auto& patterns : filterPatterns(filterList))
        for (auto& e : patternExtensions(patterns)) out.push_back(std::move(e));
    return out;
}

int findFilterIndex(const std::wstring& filterList, const std::wstring& fileName)
{
    const std::wstring ext = getExtension(fileName);
    const auto pairs = filterPatterns(filterList);
    for (size_t i = 0; i < pairs.size(); ++i)
        for (const auto& e : patternExtensions(pairs[i]))
            if (e == ext) return static_cast<int>(i + 1);
    return 0;
}

std::wstring getFilterExtension(const std::wstring& filterList, int index)
{
    const auto pairs = filterPatterns(filterList);
    const size_t i = index <= 0 ? 0 : static_cast<size_t>(index - 1);
    if (i >= pairs.size()) return {};
    const auto exts = patternExtensions(pairs[i]);
    return exts.empty() ? std::wstring() : exts.front();
}

std::wstring toLowerAscii(std::wstring text)
{
    for (auto& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return text;
}

}  // namespace System::FileName
