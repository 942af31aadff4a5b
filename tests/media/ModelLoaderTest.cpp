// OBJ models with MTL materials from small files written by the tests: faces
// and fans, groups by material, materials and textures with their options,
// the mirrored reading, and every file that must load as empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringConvert.h"
#include "media/ModelLoader.h"
#include "tests/support/TestSupport.h"

namespace {

class ModelLoaderTest : public ::testing::Test {
protected:
    ModelLoaderTest()
    {
        Media::ModelLoaderObj::setTextureExtensionCheck([](const std::wstring& ext) { return ext == L"png"; });
    }
    ~ModelLoaderTest() override { Media::ModelLoaderObj::setTextureExtensionCheck({}); }

    std::shared_ptr<Media::ModelBuffer> load(const std::string& obj, bool flip = false,
                                             const std::string& name = "model.obj")
    {
        TestSupport::writeFile(dir.file(name), obj);
        return Media::loadModelFile(dir.wfile(System::String::utf8ToWide(name)), flip);
    }
    void mtl(const std::string& text) { TestSupport::writeFile(dir.file("m.mtl"), text); }

    TestSupport::TempDir dir;
};

const std::string cube = [] {
    std::string s = "# a cube\no cube\n";
    for (int i = 0; i < 8; ++i)
        s += "v " + std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\n";
    s += "vn 0 0 1\r\n";
    const int faces[6][4] = {{1, 2, 4, 3}, {5, 7, 8, 6}, {1, 5, 6, 2}, {3, 4, 8, 7}, {1, 3, 7, 5}, {2, 6, 8, 4}};
    for (const auto& f : faces) {
        s += "f";
        for (int k : f) s += " " + std::to_string(k) + "//1";
        s += "\n";
    }
    return s;
}();

TEST_F(ModelLoaderTest, ACubeIsOneGreyOpaqueMeshOfQuadFans)
{
    const auto model = load(cube);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    const auto& m = model->meshes[0];
    EXPECT_EQ(m.vertices.size(), 36u * 8);
    EXPECT_EQ(m.color[0], 0.5f);
    EXPECT_EQ(m.alpha, 1.0f);
    EXPECT_TRUE(m.texture.empty());
    // Face 1 2 4 3 gives (1, 2, 4) and (1, 4, 3); y comes negated.
    const float expected[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, 0, 0}, {1, -1, 0}, {0, -1, 0}};
    for (int v = 0; v < 6; ++v)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.vertices[v * 8 + c], expected[v][c] == 0 ? 0.0f : expected[v][c]);
    EXPECT_FALSE(Media::ModelLoaderObj::canLoadFile(L"model.OBJX"));
    EXPECT_TRUE(Media::ModelLoaderObj::canLoadFile(L"a/model.OBJ"));
}

TEST_F(ModelLoaderTest, FansFlipAndShortOrLongVertexLines)
{
    const std::string base = "v 1 2 3 9\nv 0 0\nv 4 5 6\nv 7 8 9\nv 1 1 1\nv 2 2 2\nvt 0.2 0.3\nvn 0 1 0\n";
    const auto pentagon = load(base + "f 1/1/1 2/1/1 3/1/1 4/1/1 5/1/1\n");
    ASSERT_TRUE(pentagon);
    EXPECT_EQ(pentagon->meshes[0].vertices.size(), 9u * 8);  // three triangles; "v 0 0" was ignored
    const auto flipped = load(base + "f 1/1/1 2/1/1 3/1/1\n", true);
    ASSERT_TRUE(flipped);
    const auto& v = flipped->meshes[0].vertices;
    // Reversed order: the first vertex is the file's last; the file's first comes last.
    const std::vector<float> last(v.end() - 8, v.end());
    EXPECT_EQ(last, (std::vector<float>{1, -2, -3, 0.2f, 0.7f, 0, -1, -0.0f}));
    EXPECT_EQ(v[0], 7.0f);
}

TEST_F(ModelLoaderTest, ReferencesOfAnySpellingReadAsTheirNumbers)
{
    const std::string base = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nvn 0 0 1\n";
    const auto plain = load(base + "f 1/1/1 2//1 3/1/1\n");
    ASSERT_TRUE(plain);
    const struct {
        const char* face;
        bool loads;
    } cases[] = {
        {"f 001/01/1 +2//1 3/1/01\n", true},  // leading zeros, a plus sign
        {"f 1/1/1x 2x//1 3/1/1/7\n", true},   // what follows a number is ignored
        {"f 1/1/1   2//1 3/1/1 \r\n", true},  // runs of spaces
        {"f 1/1/1\t2//1 3/1/1\n", false},     // a tab ends the list: one reference, no triangle
    };
    for (const auto& c : cases) {
        const auto model = load(base + c.face);
        ASSERT_EQ(model != nullptr, c.loads) << c.face;
        if (model) {
            EXPECT_EQ(model->meshes[0].vertices, plain->meshes[0].vertices) << c.face;
        }
    }
}

TEST_F(ModelLoaderTest, MaterialsGroupTheMeshesAndGiveColourAlphaAndTexture)
{
    TestSupport::writeFile(dir.file("wood.png"), "not read here");
    mtl("newmtl a\nKd 1 0 0\nTr 0.25\nmap_Kd -s 1 1 1 wood.png\nillum 2\ndisp x.png\ndecal y.png\n"
        "newmtl b\nd 0.25\nmap_Kd missing.png\n");
    const std::string faces = "f 1//1 2//1 3//1\n";
    const auto model = load("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nusemtl a\n" + faces + "g x\ng y\n" +
                            "usemtl b\n" + faces + faces);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 2u);
    const auto& a = model->meshes[0];
    EXPECT_EQ(a.color[0], 1.0f);
    EXPECT_EQ(a.color[1], 0.0f);
    EXPECT_FLOAT_EQ(a.alpha, 0.75f);
    EXPECT_EQ(a.texture, dir.wfile(L"wood.png"));
    EXPECT_EQ(a.sampler, 2);
    const auto& b = model->meshes[1];
    EXPECT_FLOAT_EQ(b.alpha, 0.25f);
    EXPECT_TRUE(b.texture.empty());
    EXPECT_EQ(b.vertices.size(), 6u * 8);

    TestSupport::LogCapture log;
    load("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nusemtl b\n" + faces);
    EXPECT_TRUE(log.contains("WARN", "Media::ModelLoaderObj::loadFromFile",
                             "map file not available : " + dir.file("missing.png")));
}

TEST_F(ModelLoaderTest, BrokenFilesLoadAsEmpty)
{
    mtl("newmtl a\nmap_Kd -bm 0.5 wood.png\n");
    TestSupport::writeFile(dir.file("noname.mtl"), "newmtl\n");
    TestSupport::writeFile(dir.file("nomat.mtl"), "Kd 1 1 1\n");
    TestSupport::writeFile(dir.file("kd.mtl"), "newmtl a\nKd 1 1\n");
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    const std::string cases[] = {
        tri + "f 1 2 3\n",                           // no normal
        tri + "f 1/1 2/1 3/1\n",                     // p/t: no normal either
        tri + "f -1//1 -2//1 -3//1\n",               // relative indices
        tri + "f 1//1 2//1 4//1\n",                  // past the positions
        tri + "f 1//1 2//1 3//2\n",                  // past the normals
        tri + "f 1/0/1 2/-1/1 3/1/1\n",              // a texture index below the first
        tri + "f 1/2/1 2/1/1 3/1/1\n",               // past the texture coordinates
        tri + "usemtl nothing\nf 1//1 2//1 3//1\n",  // a material no file defined
        "mtllib m.mtl\n" + tri + "usemtl a\nf 1//1 2//1 3//1\n",
        "mtllib noname.mtl\n" + tri + "f 1//1 2//1 3//1\n",
        "mtllib nomat.mtl\n" + tri + "f 1//1 2//1 3//1\n",
        "mtllib kd.mtl\n" + tri + "f 1//1 2//1 3//1\n",
        "mtllib absent.mtl\n" + tri + "f 1//1 2//1 3//1\n",
        "v x 0 0\n",
        "v 1e99 0 0\n",
        tri,                         // no group
        tri + "f 1//1 2//1\ng a\n",  // groups without a triangle
        "",
        std::string("v 0 0 0\nf 1//1 \x00\xff\xfe", 22),
        cube.substr(0, cube.rfind("//1") + 2),  // cut in the last face's last reference
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(load(cases[i])) << i;
    EXPECT_FALSE(Media::loadModelFile(dir.wfile(L"absent.obj"), false));
    EXPECT_FALSE(load(cube, false, "cube.txt"));
}

}  // namespace
