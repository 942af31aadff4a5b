#include <gtest/gtest.h>

#include "core/DataBuffer.h"
#include "core/Failure.h"
#include "core/File.h"
#include "platform/os/Error.h"
#include "tests/support/TestSupport.h"

using namespace System;

TEST(Failure, HResultTextAndLogLineAreComposedExactly)
{
    TestSupport::LogCapture log;
    const Exception e = makeHResultException("CreateFileW", "System::File::open", static_cast<int32_t>(0x80070005));
    EXPECT_STREQ(e.what(),
                 "CreateFileW() failed.\n\n[Note]\nHRESULT: 0x80070005\nAccess is denied.\n\n[Place]\n"
                 "System::File::open()");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, "ERROR");
    EXPECT_EQ(log.lines[0].place, "Exception");
    EXPECT_EQ(log.lines[0].text,
              "CreateFileW() failed in System::File::open() [Access is denied.] (HRESULT: 0x80070005)");
}

TEST(Failure, ARealMissingFileGivesItsHResult)
{
    TestSupport::LogCapture log;
    File file;
    try {
        file.open(L"/nonexistent-toriva/really-missing.txt", 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "failed to open file.\n\n[Note]\n/nonexistent-toriva/really-missing.txt\n\n"
                               "[Place]\nSystem::File::open()");
    }
    // The call's own error is built (and logged) first.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text,
              "CreateFileW() failed in System::File::open() [The system cannot find the path specified.] "
              "(HRESULT: 0x80070003)");
    EXPECT_EQ(log.lines[1].text,
              "failed to open file. in System::File::open() [/nonexistent-toriva/really-missing.txt]");

    TestSupport::TempDir dir;
    EXPECT_THROW(file.open(dir.wfile(L"missing.txt"), 0), Exception);
    const Exception e = makeLastErrorException("CreateFileW", "System::File::open");
    EXPECT_NE(std::string(e.what()).find("HRESULT: 0x80070002\nThe system cannot find the file specified."),
              std::string::npos);
}

TEST(Failure, ErrorCodeAndMessageForms)
{
    TestSupport::LogCapture log;
    const struct {
        Exception e;
        const char* text;
        const char* line;
    } cases[] = {
        {makeErrorCodeException("System::File::readBlock", 30),
         "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()",
         "The system cannot read from the specified device. in System::File::readBlock()"},
        {makeErrorCodeException("X::y", 0), "The operation completed successfully.\n\n[Place]\nX::y()",
         "The operation completed successfully. in X::y()"},
        {makeErrorCodeException("X::y", 0x7FFF), "unknown error\n\n[Place]\nX::y()", "unknown error in X::y()"},
        {makeMessageException("Media::A::b", "resource generator not set."),
         "resource generator not set.\n\n[Place]\nMedia::A::b()", "resource generator not set. in Media::A::b()"},
        {makeMessageException("A::b", "bad value.", "note text"), "bad value.\n\n[Note]\nnote text\n\n[Place]\nA::b()",
         "bad value. in A::b() [note text]"},
        {makeFormattedNoteException("A::b", "bad index.", L"%d of %s", 3, std::wstring(L"five")),
         "bad index.\n\n[Note]\n3 of five\n\n[Place]\nA::b()", "bad index. in A::b() [3 of five]"},
    };
    ASSERT_EQ(log.lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(cases[i].e.what(), cases[i].text);
        EXPECT_EQ(log.lines[i].text, cases[i].line);
        EXPECT_EQ(log.lines[i].place, "Exception");
    }
}

TEST(Failure, ANoteWithFormatCharactersIsNeverAFormat)
{
    const Exception e = makeFormattedNoteException("A::b", "m.", L"%s", std::wstring(L"100% %s %d"));
    EXPECT_STREQ(e.what(), "m.\n\n[Note]\n100% %s %d\n\n[Place]\nA::b()");
}

TEST(Failure, LongTextsAreCutAt1023Bytes)
{
    const std::wstring longNote(3000, L'x');
    const Exception e = makeFormattedNoteException("A::b", "m.", L"%s", longNote);
    EXPECT_EQ(std::string(e.what()).size(), 1023u);
    const std::string longMessage(5000, 'y');
    EXPECT_EQ(std::string(makeMessageException("A::b", longMessage.c_str()).what()).size(), 1023u);
}

TEST(Failure, StructuredExceptionNamesTheModule)
{
    StructuredExceptionInfo outside;
    captureStructuredException(reinterpret_cast<void*>(0x10), 0xC0000005, outside);
    EXPECT_STREQ(outside.module, "unknown");
    const Exception e = makeStructuredException("plugin->func_proc", "Plugin::X::call", outside);
    EXPECT_STREQ(e.what(),
                 "plugin->func_proc() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x0000000000000010\n"
                 "Module: unknown\n\n[Place]\nPlugin::X::call()");

    StructuredExceptionInfo inside;
    captureStructuredException(reinterpret_cast<void*>(&captureStructuredException), 0xC0000094, inside);
    EXPECT_STREQ(inside.module, "core_foundation_tests");
    TestSupport::LogCapture log;
    const Exception p = makePluginStructuredException("func", "P::q", outside, L"効果.tvf2");
    EXPECT_NE(std::string(p.what()).find("\n\n[Plugin]\n" + String::toAnsi(L"効果.tvf2")), std::string::npos);
    EXPECT_NE(log.lines.at(0).text.find("Address: 0x0000000000000010 Module: unknown Plugin: "), std::string::npos);
}

TEST(DataBuffer, GrowsOnlyWhenNeededAndKeepsTheBlockOtherwise)
{
    DataBuffer buffer;
    EXPECT_EQ(buffer.size(), 0u);
    buffer.allocMemory(16);
    void* block = buffer.data();
    static_cast<char*>(block)[0] = 'k';
    buffer.allocMemory(16);
    EXPECT_EQ(buffer.data(), block);
    EXPECT_EQ(static_cast<char*>(buffer.data())[0], 'k');
    buffer.allocMemory(4);
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer.capacity(), 16u);
    buffer.allocMemory(64);
    EXPECT_EQ(buffer.capacity(), 64u);
    EXPECT_EQ(buffer.size(), 64u);
}
