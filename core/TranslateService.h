#pragma once
// The translation service. The interface is written in Japanese inside the
// program; at display time each text is looked up by its source text in one
// of five tables filled from the chosen language file ("*.tvl2" in
// "%Language%"), and shown unchanged when the table has no entry.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Config.h"
#include "core/IniFile.h"

namespace Translate {

enum class Table { Effect = 0, Message = 1, Menu = 2, Dialog = 3, Name = 4 };

// True while a language file is loaded; callers look texts up only then.
// UI thread only.
inline bool translationActive = false;

struct TranslateOptions {
    std::wstring folder = L"%Language%";
    // The primary language of the user's interface (low 10 bits of a
    // Windows language id).
    std::function<uint16_t()> uiLanguage;
};

class TranslateService {
public:
    // Binds the section "Translate" to the main settings file of the settings service.
    TranslateService();
    explicit TranslateService(System::IniFile& mainSettings, TranslateOptions options = {});
    ~TranslateService();
    TranslateService(const TranslateService&) = delete;
    TranslateService& operator=(const TranslateService&) = delete;

    // The table's translation, or the text itself.
    std::wstring translateText(Table table, const std::wstring& text) const;
    // The Menu table's translation while translation is active, else the text.
    std::wstring translateMenu(const std::wstring& text) const;

    // (Re)loads the tables from the file "Language" names.
    void loadLanguage();
    void loadTable(Table table, const System::IniFile::SectionRef& section);
    // "Default", then the base name of every "*.tvl2" in the language folder.
    std::vector<std::wstring> getLanguageList() const;
    // Copies a dropped language file into the language folder and makes it
    // the language at once; throws when the copy fails.
    void registerLanguageFile(const std::wstring& path);
    // Loads the language, then has everything that holds translated texts
    // (menus, shortcuts, panels) rebuilt through the rebuild handler.
    void applyLanguage();
    // Set by the owner of the menus and panels; empty removes it.
    void setRebuildHandler(std::function<void()> handler) { rebuild_ = std::move(handler); }

    const std::unordered_map<std::wstring, std::wstring>& table(Table t) const { return tables_[static_cast<int>(t)]; }

    System::Config::Section section{"Translate"};
    // The base name of the language file; empty for none, "*" to choose at
    // the next start.
    std::wstring language;
    System::Config::String languageParam{section, "Language", &language, L"*"};

private:
    std::unordered_map<std::wstring, std::wstring> tables_[5];
    System::Config::SectionBinding binding_;
    TranslateOptions options_;
    std::function<void()> rebuild_;
};

// The service in its slot, or null.
TranslateService* translateService();
// The Message table's translation while a language is loaded and the
// service exists, else the text.
std::wstring translateMessage(const std::wstring& text);

}  // namespace Translate
