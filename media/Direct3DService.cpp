#include "media/Direct3DService.h"

#include "media/VertexBuffer.h"

#include "core/Failure.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "media/Direct2DService.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/VertexShader.h"
#include "media/resource/YUVformat.h"
#include "platform/gpu/GpuLock.h"
#include "platform/ui/MessageBox.h"

namespace Media {

namespace {

constexpr const char* place = "Media::Direct3DService::Direct3DService";
Direct3DService* current = nullptr;

void defaultWarning(const std::wstring& text, const std::wstring& caption)
{
    // No main window exists this early: the box has no owner and is task-modal.
    Platform::Ui::messageBox(text, caption,
                             Platform::Ui::MbOk | Platform::Ui::MbIconWarning | Platform::Ui::MbTaskModal);
}

const System::IniFile& settingsSystemConfig()
{
    Setting::SettingService* settings = System::InstanceSlot<Setting::SettingService>::instance();
    if (!settings) Setting::SettingService::mainSettingsFile();  // throws the service's own error
    return settings->systemConfig;
}

}  // namespace

Direct3DService::Direct3DService()
{
    construct(Setting::SettingService::mainSettingsFile(), settingsSystemConfig());
}

Direct3DService::Direct3DService(System::IniFile& mainSettings, const System::IniFile& systemConfig)
{
    construct(mainSettings, systemConfig);
}

void Direct3DService::construct(System::IniFile& mainSettings, const System::IniFile& systemConfig)
{
    binding_ = std::make_unique<System::Config::SectionBinding>(section, mainSettings);
    boundState = {};

    const Platform::Gpu::HRESULT hr = Platform::Gpu::Device::create(device);
    if (Platform::Gpu::failed(hr)) throw System::makeHResultException("D3D11CreateDevice", place, hr);
    System::Log::info(place, "D3D feature level : 0x%08x", device->featureLevel());
    context = &device->immediateContext();

    // The 2D drawing device on the same GPU device, so that drawing reaches
    // GPU images. Without the 2D service (tests of the GPU alone) there is none.
    if (Direct2DService* direct2D = Direct2DService::find()) {
        Platform::Draw::HRESULT r = direct2D->factory->createDevice(device, d2dDevice);
        if (Platform::Draw::failed(r))
            throw System::makeHResultException("Direct2DService::Get().factory->CreateDevice", place, r);
        r = d2dDevice->createDeviceContext(d2dContext);
        if (Platform::Draw::failed(r)) throw System::makeHResultException("d2dDevice->CreateDeviceContext", place, r);
    }

    const auto config = systemConfig.getSection("Config");
    pixelFormat = config.findValue("PixelFormat").toInt(10);
    maskFormat = config.findValue("MaskFormat").toInt(65);
    shadowBufferSize = config.findValue("ShadowBufferSize").toInt();
    sampleDesc.count = 1;
    sampleDesc.quality = 0;

    const bool rov = rovSupported ? rovSupported(*device) : device->rasterizerOrderedViewsSupported();
    System::Log::info(place, "D3D ROVsSupported : %d", rov ? 1 : 0);
    if (!rov) {
        std::wstring text = L"D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります";
        if (Translate::translationActive)
            if (auto* translate = System::InstanceSlot<Translate::TranslateService>::instance())
                text = translate->translateText(Translate::Table::Message, text);
        (showWarning ? showWarning : defaultWarning)(text, L"Toriva Kelmat2");
    }

    static const struct {
        const char* name;
        int32_t format;
    } probes[] = {{"DXGI_FORMAT_R8G8B8A8_UNORM", 28},    {"DXGI_FORMAT_B8G8R8A8_UNORM", 87},
                  {"DXGI_FORMAT_A8_UNORM", 65},          {"DXGI_FORMAT_R16G16B16A16_FLOAT", 10},
                  {"DXGI_FORMAT_G8R8_G8B8_UNORM", 69},   {"DXGI_FORMAT_R16G16B16A16_UNORM", 11},
                  {"DXGI_FORMAT_R16G16B16A16_SNORM", 13}};
    for (const auto& p : probes) {
        uint32_t support = 0;
        const Platform::Gpu::HRESULT r = device->checkFormatSupport(p.format, support);
        if (Platform::Gpu::failed(r)) throw System::makeHResultException("device->CheckFormatSupport", place, r);
        System::Log::info(place, "D3D %s Texture2D Supported : %d", p.name, static_cast<int>(support & 0x20));
    }

    YUVformat::InitializeColorTable(systemConfig);
    current = this;
}

Direct3DService::~Direct3DService()
{
    binding_.reset();  // writes section "Direct3D" back
    {
        Platform::Gpu::GpuLock lock;
        fullFrameDraw.reset();
        texturePool.clear();
        boundState = {};
        d2dContext.reset();
        d2dDevice.reset();
        context = nullptr;
    }
    device.reset();
    if (current == this) current = nullptr;
}

Direct3DService& Direct3DService::Get()
{
    if (!current) throw System::makeMessageException("Media::Direct3DService::Get", "singleton instance not created.");
    return *current;
}

Direct3DService* Direct3DService::find()
{
    return current;
}

void Direct3DService::setVertexShader(const VertexShader& shader)
{
    if (boundState.vertexShader == &shader) return;
    boundState.vertexShader = &shader;
    context->vsSetShader(shader.shader);
    context->iaSetInputLayout(shader.layout);
}

void Direct3DService::setPixelShader(const PixelShader& shader)
{
    if (boundState.pixelShader == &shader) return;
    boundState.pixelShader = &shader;
    context->psSetShader(shader.shader);
}

void Direct3DService::setComputeShader(const ComputeShader& shader)
{
    if (boundState.computeShader == &shader) return;
    boundState.computeShader = &shader;
    context->csSetShader(shader.shader);
}

void Direct3DService::setBlendState(const std::shared_ptr<Platform::Gpu::BlendState>& state, const float* blendFactor)
{
    if (boundState.blendState == state && !blendFactor) return;
    boundState.blendState = state;
    context->omSetBlendState(state, blendFactor, 0xffffffff);
}

void Direct3DService::setRasterizerState(const std::shared_ptr<Platform::Gpu::RasterizerState>& state)
{
    if (boundState.rasterizerState == state) return;
    boundState.rasterizerState = state;
    context->rsSetState(state);
}

void Direct3DService::setSamplerState(const std::shared_ptr<Platform::Gpu::SamplerState>& state)
{
    if (boundState.samplerState == state) return;
    boundState.samplerState = state;
    context->psSetSampler(0, state);
}

void Direct3DService::forgetShader(const void* shader)
{
    if (boundState.vertexShader == shader) boundState.vertexShader = nullptr;
    if (boundState.pixelShader == shader) boundState.pixelShader = nullptr;
    if (boundState.computeShader == shader) boundState.computeShader = nullptr;
}

void Direct3DService::setRenderTarget(ResourceBuffer& target)
{
    if (!target.renderTargetView) target.createRenderTargetView();
    context->omSetRenderTargets(1, &target.renderTargetView);
    context->rsSetViewport(
        {0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height), 0.0f, 1.0f});
}

void Direct3DService::drawVertexBuffer(const VertexBufferCommon& buffer)
{
    context->iaSetPrimitiveTopology(static_cast<Platform::Gpu::Topology>(buffer.topology));
    context->iaSetVertexBuffer(0, buffer.buffer, buffer.stride, 0);
    context->draw(buffer.vertexCount, 0);
}

void Direct3DService::drawTriangle(const XYZ_COL (&vertices)[3])
{
    Platform::Gpu::GpuLock lock;
    VertexBufferCommon triangle;
    VertexBufferCommon::create(triangle, vertices, 3, sizeof(XYZ_COL));
    triangle.topology = static_cast<int32_t>(Platform::Gpu::Topology::triangleStrip);
    drawVertexBuffer(triangle);
}

void Direct3DService::setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& image)
{
    if (!image.unorderedAccessView) image.createUnorderedAccessView();
    context->csSetUnorderedAccessView(slot, image.unorderedAccessView);
}

}  // namespace Media
