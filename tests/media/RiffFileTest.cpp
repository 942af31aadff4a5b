#include <gtest/gtest.h>

#include <string>

#include "core/File.h"
#include "media/RiffFile.h"
#include "tests/support/TestSupport.h"

namespace {

std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string chunk(const std::string& id, const std::string& payload)
{
    std::string s = id + le32(static_cast<uint32_t>(payload.size())) + payload;
    if (payload.size() & 1) s.push_back('\0');
    return s;
}

std::string riff(const std::string& form, const std::string& body)
{
    return "RIFF" + le32(static_cast<uint32_t>(body.size() + 4)) + form + body;
}

constexpr uint32_t id(const char (&s)[5])
{
    return TORIVA_FOURCC(s[0], s[1], s[2], s[3]);
}

struct Opened {
    TestSupport::TempDir dir;
    System::File file;
    explicit Opened(const std::string& bytes)
    {
        TestSupport::writeFile(dir.file("f.riff"), bytes);
        file.open(dir.wfile(L"f.riff"), 0);
    }
};

}  // namespace

TEST(RiffFile, WalksChunksAndListsFromTheCursorWithEvenAlignment)
{
    Opened f(riff("TEST", chunk("odd1", "abc") + chunk("LIST", "lst1" + chunk("innr", "xy")) + chunk("last", "z")));
    Media::RiffFile walker(f.file);
    Media::RiffFile::Chunk top;
    ASSERT_TRUE(walker.getRiffChunk(id("TEST"), top));
    EXPECT_EQ(top.start, 12u);
    Media::RiffFile::Chunk c;
    ASSERT_TRUE(walker.findChunk(id("lst1"), c, top));
    EXPECT_EQ(c.start, 12u + 12 + 12);
    EXPECT_EQ(c.size, 10u);
    Media::RiffFile::Chunk inner;
    ASSERT_TRUE(walker.findChunk(id("innr"), inner, c));
    EXPECT_EQ(inner.size, 2u);
    // The search goes on from where it stopped: "odd1" lies behind the cursor.
    EXPECT_FALSE(walker.findChunk(id("odd1"), c, top));
    top.reset();
    ASSERT_TRUE(walker.findChunk(id("odd1"), c, top));
    EXPECT_EQ(c.size, 3u);
    ASSERT_TRUE(walker.findChunk(id("last"), c, top));
    EXPECT_EQ(c.start, 12u + 12 + 22 + 8);

    EXPECT_FALSE(walker.getRiffChunk(id("AVI "), top));
}

TEST(RiffFile, HostileSizesNeverLeaveTheParentOrLoop)
{
    const std::string good = chunk("aaaa", "1234");
    struct Case {
        const char* what;
        std::string bytes;
        const char* find;
        bool found;
        uint64_t size;  // of the found chunk
    };
    const Case cases[] = {
        // A size that, counted in 32 bits, would bring the cursor back to its own header.
        {"size wraps a 32-bit cursor", riff("TEST", "bbbb" + le32(0xFFFFFFF8) + good), "aaaa", false, 0},
        {"chunk past its parent is cut", riff("TEST", good + "bbbb" + le32(1000) + "xy"), "bbbb", true, 2},
        {"chunk after an overlong one is unreachable", riff("TEST", "bbbb" + le32(1000) + good), "aaaa", false, 0},
        {"header cut short", riff("TEST", good + "bbb"), "bbb", false, 0},
        {"RIFF size past the file", "RIFF" + le32(0x7FFFFFF0) + "TEST" + good, "aaaa", true, 4},
        {"RIFF size below its form", "RIFF" + le32(2) + "TEST" + good, "aaaa", false, 0},
        {"LIST shorter than its type", riff("TEST", "LIST" + le32(2) + "ab" + good), "aaaa", true, 4},
        {"zero-size chunks", riff("TEST", chunk("zero", "") + chunk("zero", "") + good), "aaaa", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened f(c.bytes);
        Media::RiffFile walker(f.file);
        Media::RiffFile::Chunk top;
        ASSERT_TRUE(walker.getRiffChunk(id("TEST"), top));
        EXPECT_LE(top.end(), static_cast<uint64_t>(f.file.size()));
        Media::RiffFile::Chunk out;
        const uint32_t wanted = TORIVA_FOURCC(c.find[0], c.find[1], c.find[2], c.find[3] ? c.find[3] : ' ');
        EXPECT_EQ(walker.findChunk(wanted, out, top), c.found);
        if (c.found) {
            EXPECT_EQ(out.size, c.size);
            EXPECT_LE(out.end(), top.end());
        }
        EXPECT_LE(top.cursor, top.end());
    }
}

TEST(RiffFile, RejectsFilesThatAreNotRiff)
{
    TestSupport::LogCapture log;
    for (const std::string& bytes : {std::string("RIFX") + le32(4) + "TEST", std::string("RIF")}) {
        Opened f(bytes);
        Media::RiffFile walker(f.file);
        Media::RiffFile::Chunk top;
        EXPECT_THROW(walker.getRiffChunk(id("TEST"), top), std::runtime_error);
    }
    EXPECT_TRUE(log.contains("ERROR", "Exception", "invalid RIFF file. in Media::RiffFile::getRiffChunk()"));
}

TEST(RiffFile, FourCCsCompareWithoutCaseAndDibIsUncompressed)
{
    struct Case {
        uint32_t a, b;
        bool equal;
    };
    const Case cases[] = {
        {id("00dc"), id("00DC"), true}, {id("mjpg"), id("MJPG"), true},
        {id("DIB "), 0, true},          {TORIVA_FOURCC('\0', 'D', 'I', 'B'), 0, true},
        {id("dib "), 0, false},         {id("00dc"), id("00db"), false},
        {id("a{b`"), id("A{B`"), true}, {id("yuy2"), id("YUY2"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(Media::compareFourCC(c.a, c.b), c.equal) << std::hex << c.a << " " << c.b;
}
