#include "core/TranslateService.h"

#include <algorithm>
#include <exception>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/UiLanguage.h"
#include "platform/ui/MessageBox.h"

namespace Translate {

namespace {

constexpr const char* sectionNames[5] = {"Effect", "Message", "Menu", "Dialog", "Name"};

// The two characters "\n" stand for a line feed in language files.
void replaceEscapedLineFeeds(std::wstring& text)
{
    for (size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1))
        text.replace(at, 2, 1, L'\n');
}

// The name after the last separator of either kind.
std::wstring fileNameOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

TranslateService::TranslateService() : TranslateService(Setting::SettingService::mainSettingsFile()) {}

TranslateService::TranslateService(System::IniFile& mainSettings, TranslateOptions options)
    : binding_(section, mainSettings), options_(std::move(options))
{
    if (!options_.uiLanguage) options_.uiLanguage = Platform::Os::userDefaultUiLanguage;
    loadLanguage();
}

TranslateService::~TranslateService()
{
    translationActive = false;
}

std::wstring TranslateService::translateText(Table table, const std::wstring& text) const
{
    const auto& t = tables_[static_cast<int>(table)];
    const auto it = t.find(text);
    return it == t.end() ? text : it->second;
}

std::wstring TranslateService::translateMenu(const std::wstring& text) const
{
    return translationActive ? translateText(Table::Menu, text) : text;
}

void TranslateService::loadLanguage()
{
    if (language == L"*") {
        language.clear();
        if ((options_.uiLanguage() & 0x3FF) != Platform::Os::LangJapanese) {
            const auto list = getLanguageList();
            if (list.size() >= 2) language = list[1];
        }
    }
    if (language.empty()) {
        translationActive = false;
        return;
    }
    try {
        System::IniFile file;
        file.loadFile(System::FileName::expanded(options_.folder + L"/" + language + L".tvl2"));
        for (int i = 0; i < 5; ++i) loadTable(static_cast<Table>(i), file.getSection(sectionNames[i]));
        translationActive = true;
    } catch (const std::exception&) {
        // The failure was logged when it was built.
        language.clear();
        translationActive = false;
    }
}

void TranslateService::loadTable(Table table, const System::IniFile::SectionRef& section)
{
    auto& t = tables_[static_cast<int>(table)];
    t.clear();
    t.reserve(section.keys().size());
    // In file order, not the key table's hash order: of two lines whose
    // sources read as one text, the later must win.
    std::vector<const System::IniFile::KeyTable::value_type*> lines;
    lines.reserve(section.keys().size());
    for (const auto& entry : section.keys()) lines.push_back(&entry);
    std::sort(lines.begin(), lines.end(), [](const auto* a, const auto* b) { return a->second.line < b->second.line; });
    for (const auto* line : lines) {
        const auto& [source, translation] = *line;
        std::wstring key = System::String::utf8ToWide(source);
        replaceEscapedLineFeeds(key);
        std::wstring value = translation.toString(key);
        replaceEscapedLineFeeds(value);
        t[std::move(key)] = std::move(value);
    }
}

std::vector<std::wstring> TranslateService::getLanguageList() const
{
    std::vector<std::wstring> list{L"Default"};
    const std::wstring pattern = System::FileName::expanded(options_.folder + L"/*.tvl2");
    for (const auto& entry : System::File::findFiles(pattern))
        list.push_back(System::FileName::getBaseName(entry.path));
    return list;
}

void TranslateService::registerLanguageFile(const std::wstring& path)
{
    const std::wstring source = System::FileName::expanded(path);
    const std::wstring target = System::FileName::expanded(options_.folder + L"/" + fileNameOf(source));
    if (!Platform::Os::copyFile(System::FileName::toNative(source), System::FileName::toNative(target), false))
        throw System::makeLastErrorException("CopyFile", "Translate::TranslateService::registerLanguageFile");
    language = System::FileName::getBaseName(target);
    applyLanguage();
    const std::wstring text = L"言語ファイルを設定しました";
    Platform::Ui::messageBox(translationActive ? translateText(Table::Message, text) : text, L"Toriva Kelmat2",
                             Platform::Ui::MbOk | Platform::Ui::MbIconInformation | Platform::Ui::MbTaskModal);
}

void TranslateService::applyLanguage()
{
    loadLanguage();
    if (rebuild_) {
        const auto call = rebuild_;
        call();
    }
}

TranslateService* translateService()
{
    return System::getInstance<TranslateService>();
}

std::wstring translateMessage(const std::wstring& text)
{
    const TranslateService* service = translateService();
    return translationActive && service ? service->translateText(Table::Message, text) : text;
}

}  // namespace Translate
