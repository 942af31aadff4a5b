#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "media/CacheKey.h"
#include "tests/support/TestSupport.h"

using namespace Cache;

TEST(CacheKey, TrackFileNames)
{
    const std::wstring path = L"C:\\a.avi";
    EXPECT_EQ(makeMultiTrackFileName(path, 0), path);
    EXPECT_EQ(makeMultiTrackFileName(path, 1), L":1C:\\a.avi");
    EXPECT_EQ(makeMultiTrackFileName(path, 9), L":9C:\\a.avi");
    EXPECT_EQ(makeMultiTrackFileName(path, 10), L"::C:\\a.avi");
    EXPECT_EQ(makeMultiTrackFileName(path, 11), L":;C:\\a.avi");
    EXPECT_EQ(makeMultiTrackFileName(path, 50), L":bC:\\a.avi");
    TestSupport::LogCapture log;
    for (uint32_t bad : {51u, 0xFFFFFFFFu}) {
        try {
            makeMultiTrackFileName(path, bad);
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "invalid track index\n\n[Place]\nPlugin::InputService::MakeMultiTrackFileName()");
        }
    }
}

TEST(CacheKey, SceneNamesCarryTheId)
{
    EXPECT_EQ(makeSceneFileName(12), L"*12");
    EXPECT_EQ(makeSceneFileName(-3), L"*-3");
    const struct {
        const wchar_t* name;
        int32_t id;
    } cases[] = {{L"*12", 12},
                 {L"*0", 0},
                 {L"*x", 0},
                 {L"*", 0},
                 {L"", 0},
                 {L"* -7ab", -7},
                 {L"*+5", 5},
                 {L"*12.5", 12},
                 {L"*-2147483648", -2147483648},
                 {L"*2147483648", 0},
                 {L"*99999999999999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(getSceneIdFromFileName(c.name), c.id) << c.name;
}

namespace {

// FNV-1a written out over an explicit byte list.
uint64_t fnv(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(CacheKey, HashIsFnv1aOfTheIndexAndTheUtf16Name)
{
    const std::vector<uint8_t> minusOne(8, 0xFF);
    EXPECT_EQ(hashKey(L"a", -1), fnv(minusOne) ^ fnv({'a', 0}));
    EXPECT_EQ(hashKey(L"", 258), fnv({2, 1, 0, 0, 0, 0, 0, 0}) ^ fnv({}));
    // A character beyond the 16-bit range hashes as its surrogate pair.
    EXPECT_EQ(hashKey(L"\U0001F600\u3042", 0),
              fnv(std::vector<uint8_t>(8, 0)) ^ fnv({0x3D, 0xD8, 0x00, 0xDE, 0x42, 0x30}));
    // Values no UTF-16 text can hold hash as the replacement character, as the converted name did.
    EXPECT_EQ(hashKey(std::wstring(1, static_cast<wchar_t>(0x110000)), 0), hashKey(L"\uFFFD", 0));
    EXPECT_EQ(hashKey(std::wstring(1, static_cast<wchar_t>(-1)), 0), hashKey(L"\uFFFD", 0));

    std::unordered_set<ImageCacheKey> keys;
    keys.insert({L"*12", 0});
    keys.insert({L"*12", 1});
    keys.insert({L"*12", 1});
    keys.insert({L"*13", 1});
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys.count({L"*12", 1}));
    EXPECT_FALSE(keys.count({L"*12", 2}));
}

TEST(CacheKey, NamesAreKeptOnceAndCompareByContent)
{
    std::wstring built = L"/media/";
    built += L"clip.avi";
    const KeyName a = built, b = std::wstring_view(L"/media/clip.avi"), c = L"/media/clip2.avi";
    EXPECT_EQ(&a.str(), &b.str());  // one copy for the process
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(KeyName() == KeyName(L""));
    EXPECT_TRUE(KeyName().empty());
    // A track name made into a key is the same key as the name written out.
    KeyName track;
    makeMultiTrackFileName(track, built, 2);
    EXPECT_TRUE(track == KeyName(L":2/media/clip.avi"));
    const ImageCacheKey k1{a, 4}, k2{b, 4};
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(ImageCacheKey::Hash{}(k1), hashKey(L"/media/clip.avi", 4));
}
