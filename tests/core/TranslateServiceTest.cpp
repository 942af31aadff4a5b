#include <gtest/gtest.h>

#include <filesystem>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "platform/os/UiLanguage.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestSupport.h"

using TestSupport::TempDir;
using TestSupport::writeFile;
using Translate::Table;
using Translate::TranslateService;

namespace {

class TranslateServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::Ui::setHeadless(true); }

    std::unique_ptr<TranslateService> start(const char* settings, uint16_t uiLanguage = 0x0409)
    {
        main.loadMemory(settings);
        Translate::TranslateOptions options;
        options.folder = languages.wpath();
        options.uiLanguage = [uiLanguage] { return uiLanguage; };
        return std::make_unique<TranslateService>(main, options);
    }

    TempDir languages;
    System::IniFile main;
};

const char* frenchFile =
    "[Effect]\r\n"
    "ぼかし=Flou\r\n"
    "[Message]\r\n"
    "保存しますか？\\n変更は失われます=Enregistrer ?\\nLes changements seront perdus\r\n"
    "言語ファイルを設定しました=Fichier de langue installé\r\n"
    "[Menu]\r\n"
    "ファイル=Fichier\r\n"
    "空=\r\n";

}  // namespace

TEST_F(TranslateServiceTest, TextsWithAnEntryAreTranslatedAndOthersStayUnchanged)
{
    writeFile(languages.file("fr.tvl2"), frenchFile);
    auto service = start("[Translate]\nLanguage=fr\n");
    ASSERT_TRUE(Translate::translationActive);
    EXPECT_EQ(service->translateText(Table::Effect, L"ぼかし"), L"Flou");
    EXPECT_EQ(service->translateText(Table::Effect, L"グロー"), L"グロー");
    // Tables are separate: a Menu text is not found in the Effect table.
    EXPECT_EQ(service->translateText(Table::Effect, L"ファイル"), L"ファイル");
    EXPECT_EQ(service->translateMenu(L"ファイル"), L"Fichier");
    EXPECT_EQ(service->translateText(Table::Message, L"保存しますか？\n変更は失われます"),
              L"Enregistrer ?\nLes changements seront perdus");
    // An empty translation makes the source its own translation.
    EXPECT_EQ(service->table(Table::Menu).at(L"空"), L"空");
    EXPECT_TRUE(service->table(Table::Dialog).empty());

    Translate::translationActive = false;
    EXPECT_EQ(service->translateMenu(L"ファイル"), L"ファイル");
}

TEST_F(TranslateServiceTest, AutomaticChoiceDependsOnTheInterfaceLanguage)
{
    writeFile(languages.file("b.tvl2"), "[Menu]\r\nファイル=B\r\n");
    writeFile(languages.file("a.tvl2"), "[Menu]\r\nファイル=A\r\n");
    {
        auto japanese = start("", 0x0411);
        EXPECT_EQ(japanese->language, L"");
        EXPECT_FALSE(Translate::translationActive);
        EXPECT_EQ(japanese->translateMenu(L"ファイル"), L"ファイル");
    }
    // The choice is kept and written back.
    EXPECT_EQ(main.getValue("Translate", "Language").text, "");
    main.getValue("Translate", "Language").text = "*";
    {
        auto english = start("", 0x0409);
        EXPECT_EQ(english->language, L"a");
        EXPECT_TRUE(Translate::translationActive);
        EXPECT_EQ(english->translateMenu(L"ファイル"), L"A");
        EXPECT_EQ(english->getLanguageList(), (std::vector<std::wstring>{L"Default", L"a", L"b"}));
    }
    EXPECT_EQ(main.getValue("Translate", "Language").text, "a");
    EXPECT_FALSE(Translate::translationActive);
}

TEST_F(TranslateServiceTest, EmptyFolderListsOnlyDefaultAndAMissingFileTranslatesNothing)
{
    auto service = start("[Translate]\nLanguage=gone\n");
    EXPECT_EQ(service->getLanguageList(), std::vector<std::wstring>{L"Default"});
    EXPECT_TRUE(Translate::translationActive);
    EXPECT_EQ(service->language, L"gone");
    EXPECT_EQ(service->translateMenu(L"ファイル"), L"ファイル");

    // An automatic choice with no language file at all.
    service.reset();
    main.getValue("Translate", "Language").text = "*";
    auto automatic = start("", 0x0409);
    EXPECT_EQ(automatic->language, L"");
    EXPECT_FALSE(Translate::translationActive);
}

TEST_F(TranslateServiceTest, AMalformedLanguageFileWarnsAndKeepsItsGoodLines)
{
    writeFile(languages.file("de.tvl2"), "[Menu]\r\nファイル=Datei\r\nkaputt\r\n編集=Bearbeiten\r\n");
    TestSupport::LogCapture log;
    auto service = start("[Translate]\nLanguage=de\n");
    const std::string path = languages.file("de.tvl2");
    EXPECT_TRUE(
        log.contains("WARN", "System::IniFile::loadFile", "ini file line illegal format. file=" + path + "(line 3)"))
        << (log.lines.empty() ? "" : log.lines[0].text);
    EXPECT_TRUE(Translate::translationActive);
    EXPECT_EQ(service->translateMenu(L"ファイル"), L"Datei");
    EXPECT_EQ(service->translateMenu(L"編集"), L"Bearbeiten");
}

TEST_F(TranslateServiceTest, ADroppedLanguageFileIsInstalledAndApplied)
{
    TempDir elsewhere;
    writeFile(elsewhere.file("fr.tvl2"), frenchFile);
    auto service = start("[Translate]\nLanguage=\n");
    EXPECT_FALSE(Translate::translationActive);
    int rebuilt = 0;
    service->setRebuildHandler([&] { ++rebuilt; });

    testing::internal::CaptureStderr();
    service->registerLanguageFile(elsewhere.wfile(L"fr.tvl2"));
    const std::string box = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(std::filesystem::exists(languages.file("fr.tvl2")));
    EXPECT_EQ(service->language, L"fr");
    EXPECT_TRUE(Translate::translationActive);
    EXPECT_EQ(rebuilt, 1);
    // The confirmation is shown through the new language's Message table.
    EXPECT_EQ(box, "Toriva Kelmat2\nFichier de langue installé\n");

    TestSupport::LogCapture log;
    EXPECT_THROW(service->registerLanguageFile(elsewhere.wfile(L"missing.tvl2")), std::runtime_error);
    EXPECT_EQ(log.count("ERROR"), 1u);
    EXPECT_EQ(service->language, L"fr");
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(TranslateServiceTest, OfSourcesThatReadAsTheSameTextTheLastLineWins)
{
    // Each stray byte reads as U+FFFD, so all these lines have one source text.
    std::string file = "[Message]\r\n";
    for (int i = 0; i < 16; ++i) file += std::string(1, static_cast<char>(0x80 + i)) + "=v" + std::to_string(i) + "\r\n";
    writeFile(languages.file("dup.tvl2"), file);
    auto service = start("[Translate]\nLanguage=dup\n");
    ASSERT_EQ(service->table(Table::Message).size(), 1u);
    EXPECT_EQ(service->translateText(Table::Message, L"\uFFFD"), L"v15");
}
