#include "media/Shader.h"

#include <algorithm>
#include <cctype>

#include "core/Failure.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/ShaderCompiler.h"

namespace Media {

using namespace Platform::Gpu;

std::vector<uint8_t> ShaderCompile::compileFromMemory(const char* sourceName, const std::string& source,
                                                      const char* entryPoint, const char* target)
{
    constexpr const char* place = "Media::ShaderCompile::compileFromMemory";
    // Direct3D reads the text up to its terminating zero.
    const std::string text(source.c_str());
    CompileOutput out = compileHlsl(sourceName ? sourceName : "", text, entryPoint, target);
    if (failed(out.result)) {
        if (!out.errors.empty()) throw System::makeMessageException(place, "D3DCompile() failed", out.errors.c_str());
        throw System::makeHResultException("D3DCompile", place, out.result);
    }
    return std::move(out.code);
}

ShaderCode ShaderCompile::getShaderReflection(const void* code, size_t size)
{
    ShaderCode reflection;
    if (!reflectShader(code, size, reflection))
        throw System::makeHResultException("D3DReflect", "Media::ShaderCompile::getShaderReflection", E_INVALIDARG);
    return reflection;
}

// ---------------------------------------------------------------------------

VertexShader::~VertexShader()
{
    GpuLock lock;
    if (Direct3DService::find() == &Direct3D) Direct3D.forgetShader(this);
}

void VertexShader::loadFromMemory(const void* code, size_t size, const InputElementDesc* elements, uint32_t count)
{
    GpuLock lock;
    Direct3D.forgetShader(this);
    shader.reset();
    layout.reset();
    HRESULT hr = Direct3D.device->createVertexShader(code, size, shader);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateVertexShader", "Media::VertexShader::loadFromMemory",
                                           hr);
    hr = Direct3D.device->createInputLayout(elements, count, code, size, layout);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateInputLayout", "Media::VertexShader::loadFromMemory",
                                           hr);
}

void VertexShader::loadFromMemory(const void* code, size_t size)
{
    GpuLock lock;
    Direct3D.forgetShader(this);
    shader.reset();
    layout.reset();
    const HRESULT hr = Direct3D.device->createVertexShader(code, size, shader);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateVertexShader", "Media::VertexShader::loadFromMemory",
                                           hr);
    createInputLayout(code, size);
}

int32_t VertexShader::inputFormat(uint8_t mask, ComponentType type, const std::string& semanticName)
{
    static constexpr int32_t table[4][3] = {
        {Format::R32_UINT, Format::R32_SINT, Format::R32_FLOAT},
        {Format::R32G32_UINT, Format::R32G32_SINT, Format::R32G32_FLOAT},
        {Format::R32G32B32_UINT, Format::R32G32B32_SINT, Format::R32G32B32_FLOAT},
        {Format::R32G32B32A32_UINT, Format::R32G32B32A32_SINT, Format::R32G32B32A32_FLOAT},
    };
    int column;
    switch (type) {
        case ComponentType::uint32:
            column = 0;
            break;
        case ComponentType::sint32:
            column = 1;
            break;
        case ComponentType::float32:
            column = 2;
            break;
        default:
            return Format::unknown;
    }
    int row;
    if (mask == 1)
        row = 0;
    else if (mask == 2 || mask == 3)
        row = 1;
    else if (mask >= 4 && mask <= 7)
        row = 2;
    else if (mask >= 8 && mask <= 15) {
        const bool threeOnly = semanticName.rfind("POSITION", 0) == 0 || semanticName.rfind("NORMAL", 0) == 0;
        row = threeOnly ? 2 : 3;
    } else
        return Format::unknown;
    return table[row][column];
}

void VertexShader::createInputLayout(const void* code, size_t size)
{
    const ShaderCode reflection = ShaderCompile::getShaderReflection(code, size);
    std::vector<std::string> names;
    std::vector<InputElementDesc> elements;
    names.reserve(reflection.inputs.size());
    uint32_t offset = 0;
    for (const auto& in : reflection.inputs) {
        if (in.systemValue) continue;
        std::string name = in.semanticName;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const int32_t format = inputFormat(in.mask, in.componentType, name);
        names.push_back(std::move(name));
        elements.push_back({nullptr, in.semanticIndex, format, 0, offset});
        offset += Platform::Gpu::bytesPerPixel(format);
    }
    for (size_t i = 0; i < elements.size(); ++i) elements[i].semanticName = names[i].c_str();
    GpuLock lock;
    Direct3D.forgetShader(this);
    layout.reset();
    const HRESULT hr =
        Direct3D.device->createInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), code, size, layout);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateInputLayout",
                                           "Media::VertexShader::createInputLayout", hr);
}

// ---------------------------------------------------------------------------

PixelShader::PixelShader() : drawFunction([](PixelShader*, const BlendState&, const float*) {}) {}

PixelShader::~PixelShader()
{
    GpuLock lock;
    if (Direct3DService::find() == &Direct3D) Direct3D.forgetShader(this);
    shader.reset();
}

void PixelShader::loadFromMemory(const void* code, size_t size)
{
    GpuLock lock;
    // The cache must not think the old shader is still this object's.
    Direct3D.forgetShader(this);
    shader.reset();
    const HRESULT hr = Direct3D.device->createPixelShader(code, size, shader);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreatePixelShader", "Media::PixelShader::loadFromMemory",
                                           hr);
    selectDrawFunction(code, size);
}

void PixelShader::compile(const char* sourceName, const std::string& source, const char* entryPoint)
{
    const std::vector<uint8_t> code = compileFromMemory(sourceName, source, entryPoint, "ps_5_0");
    loadFromMemory(code.data(), code.size());
}

void PixelShader::selectDrawFunction(const void* code, size_t size)
{
    const ShaderCode reflection = getShaderReflection(code, size);
    const auto& in = reflection.inputs;
    auto isPosition = [](const SignatureParameter& p) {
        return p.semanticName.rfind("SV_Position", 0) == 0 && p.componentType == ComponentType::float32;
    };
    if (in.size() == 1 && isPosition(in[0])) {
        drawFunction = [](PixelShader* s, const BlendState& b, const float* f) {
            FullFrameDraw::get().drawPosition(s, b, f);
        };
    } else if (in.size() == 2 && isPosition(in[0]) && in[1].semanticName.rfind("TEXCOORD", 0) == 0 &&
               in[1].componentType == ComponentType::float32) {
        drawFunction = [](PixelShader* s, const BlendState& b, const float* f) {
            FullFrameDraw::get().drawPositionTexcoord(s, b, f);
        };
    }
}

void PixelShader::drawPass(ResourceBuffer& target, ResourceBuffer* source0, ResourceBuffer* source1,
                           const ConstantBuffer* constants, const BlendState& blend, const float* blendFactor,
                           const Area* area)
{
    GpuLock lock;
    DeviceContext& context = *Direct3D.context;
    if (constants) context.psSetConstantBuffer(0, *constants);
    Direct3D.setRenderTarget(target);
    ResourceBuffer* sources[2] = {source0, source1};
    for (uint32_t i = 0; i < 2; ++i) {
        if (!sources[i]) continue;
        if (!sources[i]->shaderResourceView) sources[i]->createShaderResourceView();
        context.psSetShaderResource(i, sources[i]->shaderResourceView);
    }
    {
        DrawAreaScope scope(area, target.width, target.height);
        if (scope.any()) drawFunction(this, blend, blendFactor);
    }
    for (uint32_t i = 0; i < 2; ++i)
        if (sources[i]) context.psSetShaderResource(i, nullptr);
    context.omSetRenderTargets(0, nullptr);
}

void PixelShader::draw(ResourceBuffer& target, const ConstantBuffer& constants, const BlendState& blend,
                       const Area* area)
{
    drawPass(target, nullptr, nullptr, &constants, blend, nullptr, area);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, const ConstantBuffer& constants,
                       const BlendState& blend, const Area* area)
{
    drawPass(target, &source, nullptr, &constants, blend, nullptr, area);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, const BlendState& blend, const Area* area)
{
    drawPass(target, &source, nullptr, nullptr, blend, nullptr, area);
}

void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                       const BlendState& blend, const Area* area)
{
    drawPass(target, &source0, &source1, nullptr, blend, nullptr, area);
}

// ---------------------------------------------------------------------------

ComputeShader::~ComputeShader()
{
    GpuLock lock;
    if (Direct3DService::find() == &Direct3D) Direct3D.forgetShader(this);
    shader.reset();
}

void ComputeShader::loadFromMemory(const void* code, size_t size)
{
    GpuLock lock;
    Direct3D.forgetShader(this);
    shader.reset();
    const HRESULT hr = Direct3D.device->createComputeShader(code, size, shader);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateComputeShader",
                                           "Media::ComputeShader::loadFromMemory", hr);
}

void ComputeShader::compile(const char* sourceName, const std::string& source, const char* entryPoint)
{
    const std::vector<uint8_t> code = compileFromMemory(sourceName, source, entryPoint, "cs_5_0");
    loadFromMemory(code.data(), code.size());
}

void ComputeShader::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    GpuLock lock;
    Direct3D.setComputeShader(*this);
    Direct3D.context->dispatch(x, y, z);
}

// ---------------------------------------------------------------------------

namespace {

const char* positionSource = R"(
float4 main(float4 pos : POSITION) : SV_Position { return pos; }
)";

const char* texcoordSource = R"(
struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD; };
Out main(float4 pos : POSITION, float2 uv : TEXCOORD) { Out o; o.pos = pos; o.uv = uv; return o; }
)";

std::shared_ptr<Buffer> vertexBuffer(Direct3DService& d3d, const void* data, uint32_t size)
{
    std::shared_ptr<Buffer> buffer;
    const BufferDesc desc{size, Usage::immutable, Bind::vertexBuffer};
    const SubresourceData initial{data, 0, 0};
    const HRESULT hr = d3d.device->createBuffer(desc, &initial, buffer);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateBuffer", "Media::FullFrameDraw::FullFrameDraw", hr);
    return buffer;
}

}  // namespace

FullFrameDraw& FullFrameDraw::get()
{
    Direct3DService& d3d = Direct3DService::Get();
    if (!d3d.fullFrameDraw) d3d.fullFrameDraw = std::make_unique<FullFrameDraw>();
    return *d3d.fullFrameDraw;
}

FullFrameDraw::FullFrameDraw()
{
    GpuLock lock;
    const InputElementDesc position[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0}};
    const InputElementDesc texcoord[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                         {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
    auto code = ShaderCompile::compileFromMemory("FullFrameDraw", positionSource, "main", "vs_5_0");
    positionShader = std::make_unique<VertexShader>();
    positionShader->loadFromMemory(code.data(), code.size(), position, 1);
    code = ShaderCompile::compileFromMemory("FullFrameDraw", texcoordSource, "main", "vs_5_0");
    texcoordShader = std::make_unique<VertexShader>();
    texcoordShader->loadFromMemory(code.data(), code.size(), texcoord, 2);

    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    positionVertices = vertexBuffer(Direct3D, positions, sizeof(positions));
    // XYZ_UV: position, texture coordinate, alpha 1 and a spare float.
    const float textured[] = {-1, -1, 0, 0, 1, 1, 0, 1, -1, 0, 1, 1, 1, 0, -1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0};
    texcoordVertices = vertexBuffer(Direct3D, textured, sizeof(textured));

    RasterizerDesc r;
    r.cullMode = CullMode::none;
    Direct3D.device->createRasterizerState(r, rasterizer);
    r.scissorEnable = true;
    Direct3D.device->createRasterizerState(r, areaRasterizer);
    Direct3D.device->createBlendState(BlendDesc{}, opaque);
}

void FullFrameDraw::drawQuad(VertexShader& vs, const std::shared_ptr<Buffer>& vertices, uint32_t stride,
                             PixelShader* shader, const PixelShader::BlendState& blend, const float* blendFactor)
{
    GpuLock lock;
    Direct3D.setRasterizerState(areaSet_ ? areaRasterizer : rasterizer);
    Direct3D.setBlendState(blend ? blend : opaque, blendFactor);
    Direct3D.setVertexShader(vs);
    Direct3D.setPixelShader(*shader);
    Direct3D.context->iaSetPrimitiveTopology(Topology::triangleStrip);
    Direct3D.context->iaSetVertexBuffer(0, vertices, stride, 0);
    Direct3D.context->draw(4, 0);
}

bool FullFrameDraw::setArea(const Rect* area, uint32_t targetWidth, uint32_t targetHeight)
{
    areaSet_ = area != nullptr;
    if (!area) return true;
    const int64_t left = std::max<int64_t>(area->left, 0), top = std::max<int64_t>(area->top, 0);
    const int64_t right = std::min<int64_t>(area->right, targetWidth);
    const int64_t bottom = std::min<int64_t>(area->bottom, targetHeight);
    if (left >= right || top >= bottom) return false;
    Direct3D.context->rsSetScissorRect({static_cast<int32_t>(left), static_cast<int32_t>(top),
                                        static_cast<int32_t>(right), static_cast<int32_t>(bottom)});
    return true;
}

void FullFrameDraw::drawPosition(PixelShader* shader, const PixelShader::BlendState& blend, const float* blendFactor)
{
    drawQuad(*positionShader, positionVertices, 12, shader, blend, blendFactor);
}

void FullFrameDraw::drawPositionTexcoord(PixelShader* shader, const PixelShader::BlendState& blend,
                                         const float* blendFactor)
{
    drawQuad(*texcoordShader, texcoordVertices, 28, shader, blend, blendFactor);
}

}  // namespace Media
