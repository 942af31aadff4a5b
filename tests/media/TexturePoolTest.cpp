// Freed GPU images leave their textures to the next image of the same size,
// format and binding: cleared when taken as a new canvas, given the rows
// when taken for an upload; the pool stays within its byte budget.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/TexturePool.h"
#include "platform/gpu/GpuLock.h"

using namespace Media;
namespace Gpu = Platform::Gpu;

namespace {

class Pool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadFile(System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf"));
        service = std::make_unique<Direct3DService>(mainSettings, systemConfig);
        service->pixelFormat = Gpu::Format::R8G8B8A8_UNORM;
    }
    void TearDown() override { service.reset(); }

    static std::vector<uint8_t> pixels(const ResourceBuffer& image)
    {
        std::vector<uint8_t> bytes(size_t{image.width} * image.height * 4);
        CpuAccessBuffer::readBack(image.texture, bytes.data(), image.width * 4);
        return bytes;
    }

    System::IniFile mainSettings, systemConfig;
    std::unique_ptr<Direct3DService> service;
};

}  // namespace

TEST_F(Pool, AFreedImagesTextureGoesToTheNextOfItsSizeClearedLikeANewCanvas)
{
    Gpu::GpuLock lock;
    const Gpu::Texture2D* first;
    {
        ResourceBuffer image(4, 2);
        const float white[4] = {1, 1, 1, 1};
        image.clear(white);
        first = image.texture.get();
    }
    EXPECT_EQ(service->texturePool.pooledCount(), 1u);
    const uint64_t made = service->device->createdTextures();
    ResourceBuffer other(2, 4);  // another size: a texture of its own
    EXPECT_NE(other.texture.get(), first);
    ResourceBuffer again(4, 2);
    EXPECT_EQ(again.texture.get(), first);
    EXPECT_EQ(service->device->createdTextures(), made + 1);
    for (uint8_t b : pixels(again)) ASSERT_EQ(b, 0);
}

TEST_F(Pool, AnUploadTakesAWarmTextureWithItsRowsAndHeldTexturesStayOut)
{
    Gpu::GpuLock lock;
    ImageBuffer picture(Gpu::Format::R8G8B8A8_UNORM);
    picture.allocate(2, 2, 0);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t i = 0; i < 8; ++i) picture.row(y)[i] = static_cast<uint8_t>(10 * y + i);
    std::shared_ptr<Gpu::Texture2D> kept;
    {
        auto image = ResourceBuffer::create(2, 2, Gpu::Format::R8G8B8A8_UNORM);
        image->createShaderResourceView();
        kept = image->texture;  // still used elsewhere: not pooled
    }
    EXPECT_EQ(service->texturePool.pooledCount(), 0u);
    {
        auto image = ResourceBuffer::create(2, 2, Gpu::Format::R8G8B8A8_UNORM);
    }
    ASSERT_EQ(service->texturePool.pooledCount(), 1u);
    ResourceBuffer uploaded;
    uploaded.uploadImage(picture);
    EXPECT_EQ(service->texturePool.pooledCount(), 0u);
    const auto bytes = pixels(uploaded);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[7], 7);
    EXPECT_EQ(bytes[8], 10);
}

TEST_F(Pool, AWarmTextureComesWithEveryViewAndAViewHeldElsewhereKeepsItOut)
{
    Gpu::GpuLock lock;
    service->pixelFormat = Gpu::Format::R16G16B16A16_FLOAT;
    const Gpu::ShaderResourceView* view;
    {
        ResourceBuffer image(4, 2);
        image.createShaderResourceView();
        view = image.shaderResourceView.get();
    }
    // The next image of the size takes the texture with its views, the ones
    // it never asked for made when it was freed.
    const uint64_t views = service->device->createdViews();
    ResourceBuffer again(4, 2);
    EXPECT_EQ(again.shaderResourceView.get(), view);
    EXPECT_NE(again.renderTargetView, nullptr);
    EXPECT_NE(again.unorderedAccessView, nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    again.clear(grey);
    EXPECT_EQ(service->device->createdViews(), views);
    EXPECT_EQ(again.renderTargetView->texture, again.texture);

    // A view still bound elsewhere holds the texture: not pooled.
    std::shared_ptr<Gpu::ShaderResourceView> held = again.shaderResourceView;
    again.release();
    EXPECT_EQ(service->texturePool.pooledCount(), 0u);
    EXPECT_EQ(held->texture.use_count(), 1);
}

TEST(TexturePoolBudget, TheOldestTexturesMakeRoomAndOneBeyondTheBudgetIsFreed)
{
    TexturePool pool(100);
    Gpu::Texture2DDesc small;
    small.width = 4;
    small.height = 4;
    small.format = Gpu::Format::R8G8B8A8_UNORM;  // 64 bytes
    Gpu::Texture2DDesc other = small;
    other.width = 2;  // 32 bytes
    auto make = [](const Gpu::Texture2DDesc& desc) {
        auto t = std::make_shared<Gpu::Texture2D>();
        t->desc_ = desc;
        return t;
    };
    auto a = make(other), b = make(small), c = make(small);
    Gpu::Texture2D* newest = c.get();
    pool.give(a);
    pool.give(b);  // 96 bytes
    EXPECT_EQ(pool.pooledCount(), 2u);
    // A third passes the budget: the two given before it go, oldest first, until it fits.
    pool.give(c);
    EXPECT_EQ(pool.pooledCount(), 1u);
    EXPECT_EQ(pool.pooledBytes(), 64u);
    EXPECT_FALSE(c);
    EXPECT_EQ(pool.take(other), nullptr);
    EXPECT_EQ(pool.take(small).get(), newest);
    EXPECT_EQ(pool.pooledCount(), 0u);
    // Larger than the whole budget: never pooled, still the caller's to free.
    Gpu::Texture2DDesc huge = small;
    huge.width = 8;  // 128 bytes
    auto d = make(huge);
    pool.give(d);
    EXPECT_TRUE(d);
    EXPECT_EQ(pool.pooledCount(), 0u);
}
