#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

using namespace System;
using TestSupport::LogCapture;
using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

namespace {

std::string errorText(const char* message, const std::string& note, const char* place)
{
    return std::string(message) + "\n\n[Note]\n" + note + "\n\n[Place]\n" + place + "()";
}

template <class F>
std::string thrownText(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(IniFile, SectionsKeysAndLineRules)
{
    TempDir dir;
    writeFile(dir.file("a.ini"),
              "[Edit]\r\n"
              "a=b=c\r\n"
              " key = value \n"
              "=empty key\n"
              "Key=upper\n"
              "key=lower\n"
              "; comment=1\n"
              "\n"
              "[Other]\n"
              " ;not a comment=2\n"
              "[Edit]\n"
              "late=yes\n"
              "[with = sign]\n"
              "x=1\n"
              "last=no newline");
    LogCapture log;
    IniFile ini;
    ini.loadFile(dir.wfile(L"a.ini"));
    EXPECT_EQ(log.count("WARN"), 0u);
    const auto edit = ini.getSection("Edit");
    EXPECT_EQ(edit.findValue("a").text, "b=c");
    EXPECT_EQ(edit.findValue(" key ").text, " value ");
    EXPECT_EQ(edit.findValue("").text, "empty key");
    EXPECT_EQ(edit.findValue("Key").text, "upper");
    EXPECT_EQ(edit.findValue("key").text, "lower");
    EXPECT_EQ(edit.findValue("late").text, "yes");
    EXPECT_FALSE(edit.keys().count("; comment"));
    EXPECT_EQ(ini.getSection("Other").findValue(" ;not a comment").text, "2");
    EXPECT_EQ(ini.getSection("with = sign").findValue("last").text, "no newline");
    EXPECT_FALSE(ini.hasSection("edit"));
    EXPECT_EQ(edit.findValue("a").line, 2);
    EXPECT_EQ(edit.findValue("late").line, 12);
    EXPECT_EQ(ini.path(), dir.wfile(L"a.ini"));
    EXPECT_TRUE(
        log.contains("VERBOSE", "System::IniFile::loadFile", "load ini file : " + dir.file("a.ini") + " (section=3)"));
}

TEST(IniFile, IllegalLinesAndDuplicatesWarnWithTheirLines)
{
    TempDir dir;
    writeFile(dir.file("b.ini"),
              "\xEF\xBB\xBF[First]\n"  // 1: the BOM hides the header
              "k=1\n"                  // 2: no section yet
              "[]\n"                   // 3: empty name
              "k=2\n"                  // 4: rejected under it
              "[Second\n"              // 5: not a header
              "[Second]\n"             // 6
              "novalue\n"              // 7
              "dup=first\n"            // 8
              "dup=second\n");         // 9
    LogCapture log;
    IniFile ini;
    const std::wstring callerPath = dir.wfile(L"b.ini");
    ini.loadFile(callerPath);
    const std::string file = dir.file("b.ini");
    for (int line : {1, 2, 4, 5, 7})
        EXPECT_TRUE(log.contains("WARN", "System::IniFile::loadFile",
                                 "ini file line illegal format. file=" + file + "(line " + std::to_string(line) + ")"))
            << line;
    EXPECT_TRUE(log.contains("WARN", "System::IniFile::loadFile",
                             "ini file parameter duplicate key? file=" + file + "(line 9) section=Second key=dup"));
    EXPECT_EQ(log.count("WARN"), 6u);
    EXPECT_EQ(ini.getSection("Second").findValue("dup").text, "first");
    EXPECT_TRUE(ini.hasSection(""));
    EXPECT_TRUE(ini.getSection("").empty());
    EXPECT_FALSE(ini.hasSection("First"));
}

TEST(IniFile, MergeKeepsTheFirstFilesKeysAndPathSilently)
{
    TempDir dir;
    writeFile(dir.file("user.conf"), "[Color]\nBack=111111\n");
    writeFile(dir.file("install.conf"), "[Color]\nBack=222222\nFore=333333\nFore=444444\n[Layout]\nX=1\n");
    LogCapture log;
    IniFile ini;
    ini.loadFile(dir.wfile(L"user.conf"));
    ini.loadFile(dir.wfile(L"install.conf"), true);
    EXPECT_EQ(log.count("WARN"), 0u);
    EXPECT_EQ(ini.getSection("Color").findValue("Back").text, "111111");
    EXPECT_EQ(ini.getSection("Color").findValue("Fore").text, "333333");
    EXPECT_EQ(ini.getSection("Layout").findValue("X").text, "1");
    EXPECT_EQ(ini.path(), dir.wfile(L"user.conf"));

    // A missing file is silent; without merging it empties the tables but keeps the path.
    log.lines.clear();
    ini.loadFile(dir.wfile(L"missing.conf"), true);
    EXPECT_TRUE(ini.hasSection("Color"));
    ini.loadFile(dir.wfile(L"missing.conf"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_EQ(ini.path(), dir.wfile(L"missing.conf"));
}

TEST(IniFile, MemoryTextAddsAndWarnsInItsOwnWords)
{
    LogCapture log;
    IniFile ini;
    ini.loadMemory("[Object]\nname=a\nname=b\nbad line\n");
    ini.loadMemory("[Object]\nother=c\n");
    EXPECT_EQ(ini.getSection("Object").findValue("name").text, "a");
    EXPECT_EQ(ini.getSection("Object").findValue("other").text, "c");
    EXPECT_TRUE(log.contains("WARN", "System::IniFile::loadMemory", "parameter duplicate key? line=3"));
    EXPECT_TRUE(log.contains("WARN", "System::IniFile::loadMemory", "illegal format. line=4"));
    EXPECT_EQ(log.count("VERBOSE"), 0u);
    // No path: the place is only the section and key.
    EXPECT_EQ(ini.getSection("Object").findValue("name").getPlaceText(), L" section=Object key=name");
}

TEST(IniFile, AnsiModeReadsCp932Lines)
{
    TempDir dir;
    writeFile(dir.file("legacy.kmo"), "[exedit]\nname=\x93\xfa\x96\x7b\r\n");  // 日本 in CP932
    IniFile ini;
    ini.loadFile(dir.wfile(L"legacy.kmo"), false, true);
    EXPECT_EQ(ini.getSection("exedit").findValue("name").toString(), L"日本");
}

TEST(IniFile, LookupsThatDoNotCreateNeverFail)
{
    IniFile ini;
    ini.loadMemory("[scene.0]\nname=a\n[scene.1]\nname=b\n");
    EXPECT_EQ(ini.getIndexedSection("scene", 1).findValue("name").text, "b");
    EXPECT_TRUE(ini.getIndexedSection("scene", 2).empty());
    EXPECT_EQ(&ini.getSection("none").findValue("x"), &IniFile::emptyValue());
    EXPECT_FALSE(ini.hasSection("none"));
    // A missing section is the shared empty one, so its place has no name.
    EXPECT_EQ(thrownText([&] { ini.getSection("none").getValue("x"); }),
              errorText("ini file parameter undefined.", " section= key=x", "System::IniFile::SectionRef::getValue"));
    EXPECT_EQ(ini.getSection("scene.0").getValue("name").text, "a");
}

TEST(IniFile, ConversionsAndTheirExactErrors)
{
    TempDir dir;
    writeFile(dir.file("c.ini"),
              "[Edit]\nint=12abc\nhex=0x1F\nneg= -5\nplus=+7\nbig=2147483648\nmin=-2147483648\nx=x\nempty=\n"
              "f=1.5\nfhex=0x1p3\nfinf=inf\nfbig=1e999\ncomma=1,5\nutf=\xE6\x97\xA5\xFF\n");
    IniFile ini;
    ini.loadFile(dir.wfile(L"c.ini"));
    const auto s = ini.getSection("Edit");
    auto v = [&](const char* k) -> const IniFile::VALUE& { return s.findValue(k); };
    const std::string file = dir.file("c.ini");
    auto place = [&](int line, const char* key) {
        return "file=" + file + "(line " + std::to_string(line) + ") section=Edit key=" + key;
    };

    EXPECT_EQ(v("int").toInt(), 12);
    EXPECT_EQ(v("hex").toInt(), 0);
    EXPECT_EQ(v("neg").toInt(), -5);
    EXPECT_EQ(v("plus").toInt(), 7);
    EXPECT_EQ(v("min").toInt(), INT32_MIN);
    EXPECT_EQ(v("empty").toInt(5), 5);
    EXPECT_EQ(v("missing").toInt(5), 5);
    EXPECT_EQ(thrownText([&] { v("big").toInt(); }), errorText("ini file parameter invalid format(int) or undefined.",
                                                               place(6, "big"), "System::IniFile::VALUE::toInt"));
    EXPECT_EQ(thrownText([&] { v("x").toInt(5); }),
              errorText("ini file parameter invalid format(int).", place(8, "x"), "System::IniFile::VALUE::toInt"));
    EXPECT_EQ(thrownText([&] { v("empty").toInt(); }), errorText("ini file parameter invalid format(int) or undefined.",
                                                                 place(9, "empty"), "System::IniFile::VALUE::toInt"));
    // The shared empty value has no owner and so no place.
    EXPECT_EQ(thrownText([&] { v("missing").toInt(); }),
              errorText("ini file parameter invalid format(int) or undefined.", "", "System::IniFile::VALUE::toInt"));

    EXPECT_FLOAT_EQ(v("f").toFloat(), 1.5f);
    EXPECT_FLOAT_EQ(v("fhex").toFloat(), 8.0f);
    EXPECT_TRUE(std::isinf(v("finf").toFloat()));
    EXPECT_FLOAT_EQ(v("comma").toFloat(), 1.0f);  // reading stops at the comma, whatever the locale
    EXPECT_DOUBLE_EQ(v("f").toDouble(), 1.5);
    EXPECT_FLOAT_EQ(v("empty").toFloat(2.5f), 2.5f);
    EXPECT_EQ(thrownText([&] { v("fbig").toFloat(); }),
              errorText("ini file parameter invalid format(float) or undefined.", place(13, "fbig"),
                        "System::IniFile::VALUE::toFloat"));
    EXPECT_EQ(thrownText([&] { v("x").toFloat(1.0f); }),
              errorText("ini file parameter invalid format(float).", place(8, "x"), "System::IniFile::VALUE::toFloat"));
    EXPECT_EQ(thrownText([&] { v("x").toDouble(); }),
              errorText("ini file parameter invalid format(double) or undefined.", place(8, "x"),
                        "System::IniFile::VALUE::toDouble"));

    EXPECT_EQ(v("utf").toString(), L"日\uFFFD");
    EXPECT_EQ(v("empty").toString(L"def"), L"def");
    EXPECT_EQ(thrownText([&] { v("empty").toString(); }),
              errorText("ini file parameter invalid format(UTF8) or undefined.", place(9, "empty"),
                        "System::IniFile::VALUE::toString"));
}

TEST(IniFile, ColoursReadAsHexPairs)
{
    IniFile ini;
    ini.loadMemory("[Color]\na=ff8000\nb=FF800080\nc=  00ff00 \nd=fff\ne=zzzzzz\nf=\n");
    const auto s = ini.getSection("Color");
    const ColorRGBA a = s.findValue("a").toRGBA();
    EXPECT_FLOAT_EQ(a.red, 1.0f);
    EXPECT_NEAR(a.green, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(a.blue, 0.0f);
    EXPECT_FLOAT_EQ(a.alpha, 1.0f);
    EXPECT_NEAR(s.findValue("b").toRGBA().alpha, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(s.findValue("c").toRGBA().green, 1.0f);
    for (const char* bad : {"d", "e", "f"})
        EXPECT_EQ(thrownText([&] { s.findValue(bad).toRGBA(); }),
                  errorText("ini file parameter invalid format(RGB) or undefined.",
                            std::string(" section=Color key=") + bad, "System::IniFile::VALUE::toRGBA"))
            << bad;
}

TEST(IniFile, SplitKeepsEmptyPiecesAndNamesTheParent)
{
    IniFile ini;
    ini.loadMemory("[Grid]\nX=a,,b\nY=\nZ=1/2,3\n");
    const auto s = ini.getSection("Grid");
    const auto pieces = s.findValue("X").split(",");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text, "a");
    EXPECT_EQ(pieces[1].text, "");
    EXPECT_EQ(pieces[2].text, "b");
    EXPECT_EQ(pieces[2].line, 2);
    EXPECT_EQ(pieces[2].parent, &s.findValue("X"));
    EXPECT_EQ(s.findValue("Y").split(",").size(), 1u);
    EXPECT_EQ(s.findValue("Z").split(",/").size(), 3u);
    EXPECT_EQ(thrownText([&] { pieces[0].toInt(); }),
              errorText("ini file parameter invalid format(int) or undefined.", " section=Grid key=X",
                        "System::IniFile::VALUE::toInt"));
}

TEST(IniFile, CreatedLookupsArePlacedWithoutALineAndAreWritten)
{
    TempDir dir;
    IniFile ini;
    ini.loadFile(dir.wfile(L"main.ini"));
    IniFile::VALUE& v = ini.getValue("Direct3D", "HighDpiMode");
    EXPECT_EQ(v.toInt(0), 0);
    EXPECT_EQ(v.getPlaceText(), L"file=" + dir.wfile(L"main.ini") + L" section=Direct3D key=HighDpiMode");
    ini.findOrCreateSection("Bare");
    ini.saveFile(dir.wfile(L"main.ini"));
    EXPECT_EQ(readFile(dir.file("main.ini")), "[Bare]\r\n[Direct3D]\r\nHighDpiMode=\r\n");
}

TEST(IniFile, WritingUsesCrLfNoBomAndRoundTrips)
{
    TempDir dir;
    IniFile ini;
    ini.loadMemory("[B]\nz=1\na=2\n[A]\nkey=日本 語 \n");
    ini.saveFile(dir.wfile(L"out.ini"));
    const std::string bytes = readFile(dir.file("out.ini"));
    EXPECT_EQ(bytes, "[A]\r\nkey=日本 語 \r\n[B]\r\na=2\r\nz=1\r\n");

    IniFile back;
    back.loadFile(dir.wfile(L"out.ini"));
    EXPECT_EQ(back.getSection("A").findValue("key").toString(), L"日本 語 ");
    EXPECT_EQ(back.getSection("B").findValue("z").text, "1");

    // The streaming writer: wide values as UTF-8, byte values up to a NUL.
    {
        IniFile::Save save(dir.wfile(L"stream.ini"));
        save.writeSection("S");
        save.writeValue("w", std::wstring(L"é"));
        save.writeValue("n", std::string_view("12\0junk", 7));
    }
    EXPECT_EQ(readFile(dir.file("stream.ini")), "[S]\r\nw=\xC3\xA9\r\nn=12\r\n");
}

TEST(IniFile, AFileLineEndsAtANulSoThatWhatIsWrittenReadsBackTheSame)
{
    TempDir dir;
    using namespace std::string_literals;
    writeFile(dir.file("nul.ini"),
              "[Input]\r\n"
              "a=1\r\n"
              "[Input\0copy]\r\n"  // a header cut short: no header
              "b=2\r\n"
              "k\0ey=3\r\n"  // a key cut short: no key line
              "v=ab\0cd\r\n"s);
    IniFile ini;
    ini.loadFile(dir.wfile(L"nul.ini"));
    EXPECT_EQ(ini.sections().size(), 1u);
    const auto input = ini.getSection("Input");
    EXPECT_EQ(input.keys().size(), 3u);
    EXPECT_EQ(input.findValue("b").text, "2");
    EXPECT_EQ(input.findValue("v").text, "ab");

    ini.saveFile(dir.wfile(L"out.ini"));
    const std::string once = readFile(dir.file("out.ini"));
    EXPECT_EQ(once, "[Input]\r\na=1\r\nb=2\r\nv=ab\r\n");
    IniFile back;
    back.loadFile(dir.wfile(L"out.ini"));
    back.saveFile(dir.wfile(L"again.ini"));
    EXPECT_EQ(readFile(dir.file("again.ini")), once);
}

TEST(IniFile, AFailedSaveLeavesThePreviousFile)
{
    TempDir dir;
    writeFile(dir.file("keep.ini"), "[Old]\r\nk=v\r\n");
    // An error in the middle of writing drops the half-written text.
    try {
        IniFile::Save save(dir.wfile(L"keep.ini"));
        save.writeSection("New");
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(dir.file("keep.ini")), "[Old]\r\nk=v\r\n");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    // A folder that does not exist: the error says so and names the file.
    LogCapture log;
    IniFile ini;
    ini.loadMemory("[A]\nk=v\n");
    const std::wstring target = dir.wfile(L"no/such/folder.ini");
    const std::string text = thrownText([&] { ini.saveFile(target); });
    EXPECT_EQ(text, "failed to open file.\n\n[Note]\n" + dir.file("no/such/folder.ini") +
                        "\n\n[Place]\nSystem::File::open()");
    EXPECT_TRUE(log.contains("VERBOSE", "System::IniFile::Save::Save", "saveFile : " + dir.file("no/such/folder.ini")));
}

TEST(IniFile, SaveOnDestroyWritesTheRememberedPath)
{
    TempDir dir;
    {
        IniFile ini;
        ini.loadFile(dir.wfile(L"toriva2.ini"));
        ini.getValue("Logger", "MaxFileNum").text = "7";
        ini.setSaveOnDestroy(true);
    }
    EXPECT_EQ(readFile(dir.file("toriva2.ini")), "[Logger]\r\nMaxFileNum=7\r\n");
    // A path that cannot be written does not escape the destructor.
    {
        IniFile ini;
        ini.loadFile(dir.wfile(L"missing/toriva2.ini"));
        ini.setSaveOnDestroy(true);
    }
}

TEST(IniFile, NamesThatDecodeAlikeAreWrittenInAFixedOrder)
{
    // Two invalid bytes both decode to U+FFFD: their own bytes decide.
    System::IniFile file;
    file.loadMemory("[\xeb]\r\n=a\r\n[\xd8]\r\n=b\r\n[A]\r\nk\xeb=1\r\nk\xd8=2\r\n");
    EXPECT_EQ(file.sortedSectionNames(), (std::vector<std::string>{"A", "\xd8", "\xeb"}));
    EXPECT_EQ(System::IniFile::sortedKeys(file.sections().at("A")), (std::vector<std::string>{"k\xd8", "k\xeb"}));
}
