// What loads saves, and what is saved loads with no failure and saves to
// the same bytes: for the fuzzing seeds of the project file and for an
// object of every built-in effect. An empty list of extra grid lines is the
// one thing that reads back otherwise (as the settings' lines), by design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "effect/BuiltinCatalogue.h"
#include "tests/edit/EditFixture.h"

using namespace TestSupport;
using EditTest::EditFixture;

namespace {

std::string withoutGridLines(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string_view line(text.data() + at, end - at);
        if (line.rfind("display.grid.x=", 0) != 0 && line.rfind("display.grid.y=", 0) != 0) out += line;
        at = end;
    }
    return out;
}

class ProjectRoundTripTest : public EditFixture {
protected:
    void expectRoundTrip(const std::string& text)
    {
        Edit::Project first;
        Edit::ProjectFile::loadText(first, text);
        const std::string once = Edit::ProjectFile::saveText(first);
        Edit::Project second;
        const auto result = Edit::ProjectFile::loadText(second, once);
        EXPECT_EQ(result.failedObjects, 0);
        EXPECT_FALSE(result.incomplete);
        const std::string twice = Edit::ProjectFile::saveText(second);
        EXPECT_EQ(withoutGridLines(twice), withoutGridLines(once));
        Edit::Project third;
        Edit::ProjectFile::loadText(third, twice);
        EXPECT_EQ(Edit::ProjectFile::saveText(third), twice);
    }
};

}  // namespace

TEST_F(ProjectRoundTripTest, EveryFuzzingSeed)
{
    const char* source = std::getenv("TORIVA_SOURCE_DIR");
    ASSERT_TRUE(source);
    size_t seeds = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(source) / "fuzz/seeds/project_file")) {
        SCOPED_TRACE(e.path().string());
        ++seeds;
        expectRoundTrip(readFile(e.path().string()));
    }
    EXPECT_GT(seeds, 0u);
}

TEST_F(ProjectRoundTripTest, AnObjectOfEveryBuiltinEffect)
{
    Edit::Project p;
    auto scene = p.getScene(0);
    int32_t layer = 0;
    for (const auto& entry : Effect::Catalogue::effects()) {
        SCOPED_TRACE(System::String::wideToUtf8(entry.name));
        try {
            auto object = make(*scene, layer, 0, 59, entry.name);
            object->addMidPoint(20);
            ++layer;
        } catch (const std::exception&) {
            // Outputs alone make no object of their own kind.
        }
    }
    scene->updateLayers();
    ASSERT_GT(layer, 50);
    const std::string text = Edit::ProjectFile::saveText(p);
    Edit::Project q;
    EXPECT_EQ(Edit::ProjectFile::loadText(q, text).failedObjects, 0);
    expectRoundTrip(text);
}
