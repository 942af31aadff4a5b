// Project files written by hand or cut short: what they cost is bounded by
// their size, stacks the editor could not build are refused, numbers that
// would overflow fail cleanly, and a cut file says so.
#include <gtest/gtest.h>

#include <fstream>

#include "edit/LayerEntry.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "tests/edit/EditFixture.h"

using namespace TestSupport;
using EditTest::EditFixture;
using EditTest::stackNames;

namespace {

const std::string head =
    "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\n"
    "video.rate=30\r\nvideo.scale=1\r\n";

std::string object(int n, const std::string& keys, std::vector<std::string> effects = {"図形"})
{
    const std::string name = std::to_string(n);
    std::string text = "[" + name + "]\r\n" + keys;
    for (size_t k = 0; k < effects.size(); ++k)
        text += "[" + name + "." + std::to_string(k) + "]\r\neffect.name=" + effects[k] + "\r\n";
    return text;
}

// The high-water mark of the process's resident memory, in bytes.
int64_t residentPeak()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

bool logged(const LogCapture& log, const std::string& type, const std::string& part)
{
    for (const auto& l : log.lines)
        if (l.type == type && l.text.find(part) != std::string::npos) return true;
    return false;
}

class HostileProjectTest : public EditFixture {};

}  // namespace

TEST_F(HostileProjectTest, WhatALoadTakesIsBoundedByTheFile)
{
    std::string layers;  // twelve scenes with a far layer each
    for (int k = 0; k < 12; ++k)
        layers +=
            "[layer." + std::to_string(k) + "]\r\nlayer=999999\r\nscene=" + std::to_string(k + 1) + "\r\nlock=1\r\n";
    std::string objects;  // far objects in many scenes
    for (int n = 0; n < 12; ++n)
        objects += object(n, "layer=999999\r\nscene=" + std::to_string(n + 1) + "\r\nframe=0,1\r\n");
    const std::vector<std::pair<const char*, std::string>> hostile = {
        {"far layer settings", head + layers},
        {"far objects", head + objects},
    };
    const int64_t before = residentPeak();
    for (const auto& [what, text] : hostile) {
        SCOPED_TRACE(what);
        ASSERT_LT(text.size(), 1024u);
        Edit::Project p;
        try {
            Edit::ProjectFile::loadText(p, text);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("needs more memory than its size allows."), std::string::npos)
                << e.what();
        }
    }
    // Each of these took from 160 MB to 1.9 GB.
    EXPECT_LT(residentPeak() - before, int64_t{48} << 20);

    // Far layers without settings make no slot; a far object of a small file
    // within the allowance loads.
    Edit::Project p;
    EXPECT_EQ(Edit::ProjectFile::loadText(
                  p, head + "[layer.0]\r\nlayer=999999\r\n" + object(0, "layer=20000\r\nframe=0,1\r\n"))
                  .failedObjects,
              0);
    EXPECT_EQ(p.findScene(0)->layerCount(), 20001);
}

TEST_F(HostileProjectTest, AStackTheEditorCouldNotBuildIsSkippedAndTheRestLoads)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"a second source after the first", {"オーディオバッファ", "図形"}},
        {"a source after a filter object's filter", {"ぼかし", "図形"}},
        {"a control effect behind a source", {"図形", "標準描画", "グループ制御"}},
        {"an output on a control object", {"グループ制御", "標準描画"}},
        {"a sound filter object with a video filter", {"音量フェード", "ぼかし"}},
    };
    for (const auto& [what, effects] : cases) {
        SCOPED_TRACE(what);
        const std::string text = head + object(0, "layer=0\r\nframe=0,9\r\n", effects) +
                                 object(1, "layer=1\r\nframe=0,9\r\n", {"グループ制御", "ぼかし"}) +
                                 object(2, "layer=2\r\nframe=0,9\r\n", {"図形", "標準描画", "ぼかし"});
        Edit::Project p;
        LogCapture log;
        EXPECT_EQ(Edit::ProjectFile::loadText(p, text).failedObjects, 1);
        EXPECT_TRUE(logged(log, "WARN", "object skipped. section=0"));
        EXPECT_TRUE(p.findScene(0)->getLayer(0).objects.empty());
        ASSERT_EQ(p.findScene(0)->getLayer(1).objects.size(), 1u);
        EXPECT_EQ(stackNames(*p.findScene(0)->getLayer(1).objects[0]),
                  (std::vector<std::wstring>{L"グループ制御", L"ぼかし"}));
        // What loaded saves and loads again, unchanged.
        Edit::ProjectFile::save(p, dir.wfile(L"kept.tvp2"));
        Edit::Project q;
        EXPECT_EQ(Edit::ProjectFile::load(q, dir.wfile(L"kept.tvp2")).failedObjects, 0);
        Edit::ProjectFile::save(q, dir.wfile(L"again.tvp2"));
        EXPECT_EQ(readFile(dir.file("again.tvp2")), readFile(dir.file("kept.tvp2")));
    }
}

TEST_F(HostileProjectTest, NumbersThatWouldOverflowFailTheirObjectOrSection)
{
    const std::vector<std::pair<const char*, std::string>> objects = {
        {"frames across the whole range", "layer=0\r\nframe=-2147483648,0,2147483647\r\n"},
        {"a negative start", "layer=0\r\nframe=-5,10\r\n"},
        {"an end at the top", "layer=0\r\nframe=0,2147483647\r\n"},
        {"a mid point before the start", "layer=0\r\nframe=10,-2147483648,20\r\n"},
        {"a negative scene", "layer=0\r\nscene=-3\r\nframe=0,9\r\n"},
        {"a negative layer", "layer=-1\r\nframe=0,9\r\n"},
    };
    for (const auto& [what, keys] : objects) {
        SCOPED_TRACE(what);
        Edit::Project p;
        EXPECT_EQ(Edit::ProjectFile::loadText(p, head + object(0, keys) + object(1, "layer=1\r\nframe=0,9\r\n"))
                      .failedObjects,
                  1);
        EXPECT_EQ(p.findScene(0)->getLayer(1).objects.size(), 1u);
    }

    const std::vector<std::pair<const char*, std::string>> sections = {
        {"an order at the top, then a new scene",
         head + "display.order=2147483647\r\n[layer.0]\r\nlayer=1\r\nscene=1\r\nname=a\r\n"},
        {"an order at the bottom", head + "display.order=-2147483648\r\n"},
        {"no frames per second",
         "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\nvideo.scale=0\r\n"},
        {"a negative width",
         "[scene.0]\r\nscene=0\r\nvideo.width=-64\r\nvideo.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\n"},
        {"a negative audio rate", head + "audio.rate=-1\r\n"},
        {"a negative scene",
         "[scene.0]\r\nscene=-1\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\n"},
    };
    for (const auto& [what, text] : sections) {
        SCOPED_TRACE(what);
        Edit::Project p;
        EXPECT_THROW(Edit::ProjectFile::loadText(p, text), std::exception);
    }
    // The model itself never counts past the top.
    Edit::Project scenes;
    scenes.getScene(0)->displayOrder = INT32_MAX;
    EXPECT_EQ(scenes.getScene(1)->displayOrder, INT32_MAX);
}

TEST_F(HostileProjectTest, AFileCutInsideItsLastObjectLoadsWhatStoodBeforeAndSaysSoOnce)
{
    Edit::Project written;
    Edit::ProjectFile::loadText(written,
                                head + object(0, "layer=0\r\nframe=0,9\r\n") + object(1, "layer=1\r\nframe=0,9\r\n"));
    const std::string whole = Edit::ProjectFile::saveText(written);
    Edit::Project p;
    EXPECT_FALSE(Edit::ProjectFile::loadText(p, whole).incomplete);
    {
        const std::string cut = whole.substr(0, whole.find("[1.0]") + 12);
        LogCapture log;
        Edit::Project q;
        EXPECT_TRUE(Edit::ProjectFile::loadText(q, cut, L"/work/cut.tvp2").incomplete);
        EXPECT_TRUE(logged(log, "WARN", "project file may be incomplete. file=/work/cut.tvp2"));
    }
    // Every cut from the last object's header on, inside a line or at a line
    // end: the object before it loads, and the lost one is no second failure.
    // Cut just after an effect's name, or after a whole source section, the
    // text reads as a hand-written file may be.
    for (size_t at = whole.find("[1]") + 1; at < whole.size(); ++at) {
        const std::string cut = whole.substr(0, at);
        const size_t lastLine = cut.rfind('\n', cut.size() - 2) + 1;
        if (cut.back() == '\n' &&
            (cut.compare(lastLine, 12, "effect.name=") == 0 || whole.compare(at, 5, "[1.1]") == 0))
            continue;
        SCOPED_TRACE(cut.substr(whole.find("[1]")));
        Edit::Project q;
        const auto result = Edit::ProjectFile::loadText(q, cut);
        EXPECT_TRUE(result.incomplete);
        EXPECT_EQ(result.failedObjects, 0);
        EXPECT_EQ(q.findScene(0)->getLayer(0).objects.size(), 1u);
    }
    // An object that fails for its own reason is still told as one.
    Edit::Project missing;
    const auto result = Edit::ProjectFile::loadText(
        missing, whole.substr(0, whole.find("[1]")) + object(1, "layer=1\r\nframe=0,9\r\n", {"no such effect"}));
    EXPECT_FALSE(result.incomplete);
    EXPECT_EQ(result.failedObjects, 1);
    Edit::Project empty;
    EXPECT_FALSE(Edit::ProjectFile::loadText(empty, "").incomplete);
}
