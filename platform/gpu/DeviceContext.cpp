#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/GlInternal.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/Half.h"

namespace Platform::Gpu {

namespace {

constexpr uint32_t vertexStageBase = 16;  // GL units and bindings of vertex-shader slots
enum Stage { vs = 0, ps = 1, cs = 2 };

GLenum blendFactor(Blend b)
{
    switch (b) {
        case Blend::zero:
            return GL_ZERO;
        case Blend::one:
            return GL_ONE;
        case Blend::srcColor:
            return GL_SRC_COLOR;
        case Blend::invSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::srcAlpha:
            return GL_SRC_ALPHA;
        case Blend::invSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::destAlpha:
            return GL_DST_ALPHA;
        case Blend::invDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::destColor:
            return GL_DST_COLOR;
        case Blend::invDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::srcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case Blend::blendFactor:
            return GL_CONSTANT_COLOR;
        case Blend::invBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        case Blend::src1Color:
            return GL_SRC1_COLOR;
        case Blend::invSrc1Color:
            return GL_ONE_MINUS_SRC1_COLOR;
        case Blend::src1Alpha:
            return GL_SRC1_ALPHA;
        case Blend::invSrc1Alpha:
            return GL_ONE_MINUS_SRC1_ALPHA;
    }
    return GL_ONE;
}

// The alpha-slot meaning of a factor, for A8 targets whose one channel is alpha.
Blend alphaFactor(Blend b)
{
    switch (b) {
        case Blend::srcColor:
            return Blend::srcAlpha;
        case Blend::invSrcColor:
            return Blend::invSrcAlpha;
        case Blend::destColor:
            return Blend::destAlpha;
        case Blend::invDestColor:
            return Blend::invDestAlpha;
        case Blend::src1Color:
            return Blend::src1Alpha;
        case Blend::invSrc1Color:
            return Blend::invSrc1Alpha;
        default:
            return b;
    }
}

GLenum blendOp(BlendOp op)
{
    switch (op) {
        case BlendOp::subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::revSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::min:
            return GL_MIN;
        case BlendOp::max:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum topologyMode(Topology t)
{
    switch (t) {
        case Topology::pointList:
            return GL_POINTS;
        case Topology::lineList:
            return GL_LINES;
        case Topology::lineStrip:
            return GL_LINE_STRIP;
        case Topology::triangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLES;
    }
}

bool linkProgram(GLuint program, std::string& message)
{
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    message.assign(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, message.data());
    return false;
}

// A8 targets hold alpha in their one channel: the variant writes each such
// target's alpha into all channels. A shader reading its first target in
// place first sees that target's pixel as a texture of it would give it
// (readFix: 1 alpha held in red, 2 an alpha that is always 1).
std::string targetVariant(const std::string& glsl, uint32_t alphaMask, uint32_t readFix)
{
    std::string text = glsl;
    const size_t main = text.find("void main()");
    if (main == std::string::npos) return text;
    text.replace(main, 11, "void tv_main()");
    text += "\nvoid main()\n{\n";
    if (readFix == 1) text += "    tv_target0 = vec4(0.0, 0.0, 0.0, tv_target0.r);\n";
    if (readFix == 2) text += "    tv_target0.a = 1.0;\n";
    text += "    tv_main();\n";
    for (uint32_t i = 0; i < 8; ++i)
        if ((alphaMask >> i) & 1) {
            const std::string name = "tv_target" + std::to_string(i);
            if (glsl.find(name) != std::string::npos) text += "    " + name + " = " + name + ".aaaa;\n";
        }
    text += "}\n";
    return text;
}

}  // namespace

struct DeviceContext::State {
    // Image writes of rasterizer-ordered draws not yet made visible to
    // anything but further rasterizer-ordered draws.
    bool imageWritesPending = false;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    std::shared_ptr<ComputeShader> computeShader;
    std::shared_ptr<InputLayout> layout;
    Topology topology = Topology::triangleList;
    struct VertexBinding {
        std::shared_ptr<Buffer> buffer;
        uint32_t stride = 0;
        uint32_t offset = 0;
    } vertexBuffers[16];
    std::shared_ptr<Buffer> constantBuffers[3][14];
    std::shared_ptr<ShaderResourceView> resources[3][16];
    std::shared_ptr<SamplerState> samplers[3][16];
    std::shared_ptr<UnorderedAccessView> computeViews[8];
    std::shared_ptr<RenderTargetView> targets[8];
    std::shared_ptr<UnorderedAccessView> pixelViews[8];
    std::shared_ptr<BlendState> blend;
    float blendFactor[4] = {1, 1, 1, 1};
    std::shared_ptr<RasterizerState> rasterizer;
    Viewport viewport;
    Rect scissor;
    bool drawBoundsOn = false;
    Rect drawBounds;

    // What the GL holds now, so that a draw issues only what changed.
    struct Applied {
        bool valid = false;
        uint32_t drawBuffers = 0;  // attachments drawn to, a bit each
        Device::Impl::ProgramKey key{~0ull, ~0ull, ~0u};
        GLuint keyProgram = 0;
        GLuint program = ~0u;
        Viewport viewport;
        std::shared_ptr<RasterizerState> rasterizer;  // held: identity means the same description
        bool scissorOn = false;
        Rect scissor;
        std::shared_ptr<BlendState> blend;
        uint32_t blendTargets = 0, alphaTargets = 0;
        float blendColor[4] = {};
        // What each image unit holds (texture serial, 0 none): rebinding an
        // unchanged image costs the software rasteriser a pass over its scene.
        uint64_t images[8] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    } applied;

    uint64_t attached[8] = {};  // texture serials: GL names come back after deletion
    uint64_t vertexSetupVs = 0, vertexSetupLayout = 0;
    uint32_t enabledAttributes = 0;
};

DeviceContext::DeviceContext(Device& device) : state_(std::make_unique<State>()), device_(device) {}

DeviceContext::~DeviceContext() = default;

void DeviceContext::vsSetShader(const std::shared_ptr<VertexShader>& shader)
{
    GpuLock lock;
    ++counters_.setShader;
    state_->vertexShader = shader;
}

void DeviceContext::psSetShader(const std::shared_ptr<PixelShader>& shader)
{
    GpuLock lock;
    ++counters_.setShader;
    state_->pixelShader = shader;
}

void DeviceContext::csSetShader(const std::shared_ptr<ComputeShader>& shader)
{
    GpuLock lock;
    ++counters_.setShader;
    state_->computeShader = shader;
}

void DeviceContext::iaSetInputLayout(const std::shared_ptr<InputLayout>& layout)
{
    GpuLock lock;
    state_->layout = layout;
}

void DeviceContext::iaSetPrimitiveTopology(Topology topology)
{
    GpuLock lock;
    state_->topology = topology;
}

void DeviceContext::iaSetVertexBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer, uint32_t stride,
                                      uint32_t offset)
{
    if (slot >= 16) return;
    GpuLock lock;
    state_->vertexBuffers[slot] = {buffer, stride, offset};
    glVertexArrayVertexBuffer(device_.impl_->vertexArray, slot, buffer ? buffer->name_ : 0, offset,
                              static_cast<GLsizei>(stride));
}

void DeviceContext::vsSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer)
{
    if (slot >= 14) return;
    GpuLock lock;
    state_->constantBuffers[vs][slot] = buffer;
}

void DeviceContext::psSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer)
{
    if (slot >= 14) return;
    GpuLock lock;
    state_->constantBuffers[ps][slot] = buffer;
}

void DeviceContext::csSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer)
{
    if (slot >= 14) return;
    GpuLock lock;
    state_->constantBuffers[cs][slot] = buffer;
}

void DeviceContext::psSetShaderResource(uint32_t slot, const std::shared_ptr<ShaderResourceView>& view)
{
    if (slot >= 16) return;
    GpuLock lock;
    state_->resources[ps][slot] = view;
}

void DeviceContext::csSetShaderResource(uint32_t slot, const std::shared_ptr<ShaderResourceView>& view)
{
    if (slot >= 16) return;
    GpuLock lock;
    state_->resources[cs][slot] = view;
}

void DeviceContext::psSetSampler(uint32_t slot, const std::shared_ptr<SamplerState>& sampler)
{
    if (slot >= 16) return;
    GpuLock lock;
    state_->samplers[ps][slot] = sampler;
}

void DeviceContext::csSetSampler(uint32_t slot, const std::shared_ptr<SamplerState>& sampler)
{
    if (slot >= 16) return;
    GpuLock lock;
    state_->samplers[cs][slot] = sampler;
}

void DeviceContext::csSetUnorderedAccessView(uint32_t slot, const std::shared_ptr<UnorderedAccessView>& view)
{
    if (slot >= 8) return;
    GpuLock lock;
    state_->computeViews[slot] = view;
}

void DeviceContext::omSetRenderTargets(uint32_t count, const std::shared_ptr<RenderTargetView>* views)
{
    omSetRenderTargetsAndUnorderedAccessViews(count, views, 0, 0, nullptr);
}

void DeviceContext::omSetRenderTargetsAndUnorderedAccessViews(uint32_t count,
                                                              const std::shared_ptr<RenderTargetView>* views,
                                                              uint32_t uavStart, uint32_t uavCount,
                                                              const std::shared_ptr<UnorderedAccessView>* uavs)
{
    GpuLock lock;
    for (uint32_t i = 0; i < 8; ++i) state_->targets[i] = i < count && views ? views[i] : nullptr;
    for (uint32_t i = 0; i < 8; ++i)
        state_->pixelViews[i] = uavs && i >= uavStart && i < uavStart + uavCount ? uavs[i - uavStart] : nullptr;
}

void DeviceContext::omSetBlendState(const std::shared_ptr<BlendState>& state, const float* factor, uint32_t)
{
    GpuLock lock;
    ++counters_.setBlendState;
    state_->blend = state;
    for (int i = 0; i < 4; ++i) state_->blendFactor[i] = factor ? factor[i] : 1.0f;
}

void DeviceContext::rsSetState(const std::shared_ptr<RasterizerState>& state)
{
    GpuLock lock;
    state_->rasterizer = state;
}

void DeviceContext::rsSetViewport(const Viewport& viewport)
{
    GpuLock lock;
    state_->viewport = viewport;
}

void DeviceContext::rsSetScissorRect(const Rect& rect)
{
    GpuLock lock;
    state_->scissor = rect;
}

void DeviceContext::setDrawBounds(const Rect* area)
{
    GpuLock lock;
    state_->drawBoundsOn = area != nullptr;
    if (area) state_->drawBounds = *area;
}

namespace {

// The std140 copy of a constant buffer for one buffer of one shader.
GLuint packedConstants(Buffer& buffer, const Shader& shader, size_t index)
{
    const ConstantBufferInfo& info = shader.code_.constantBuffers[index];
    auto& packed = buffer.packed_[(shader.serial_ << 8) | index];
    if (!packed.name) {
        glCreateBuffers(1, &packed.name);
        glNamedBufferData(packed.name, info.glSize, nullptr, GL_DYNAMIC_DRAW);
    }
    if (packed.version != buffer.version_) {
        const auto& shadow = buffer.shadow_;
        if (info.identity && shadow.size() >= info.glSize) {
            glNamedBufferSubData(packed.name, 0, info.glSize, shadow.data());
        } else {
            std::vector<uint8_t> bytes(info.glSize, 0);
            for (const auto& c : info.copies) {
                if (c.source >= shadow.size()) continue;
                const size_t n = std::min<size_t>(c.size, shadow.size() - c.source);
                std::memcpy(&bytes[c.target], &shadow[c.source], n);
            }
            glNamedBufferSubData(packed.name, 0, info.glSize, bytes.data());
        }
        packed.version = buffer.version_;
    }
    return packed.name;
}

}  // namespace

// Binds what one stage of the current program reads.
static void bindStageResources(Device& device, DeviceContext::State& s, const Shader& shader, int stage)
{
    const ShaderCode& code = shader.code_;
    const uint32_t base = stage == vs ? vertexStageBase : 0;
    for (size_t i = 0; i < code.constantBuffers.size(); ++i) {
        const uint32_t slot = code.constantBuffers[i].slot;
        Buffer* b = slot < 14 ? s.constantBuffers[stage][slot].get() : nullptr;
        if (b && b->desc_.bindFlags == Bind::constantBuffer)
            glBindBufferRange(GL_UNIFORM_BUFFER, base + slot, packedConstants(*b, shader, i), 0,
                              code.constantBuffers[i].glSize);
        else
            glBindBufferRange(GL_UNIFORM_BUFFER, base + slot, device.impl_->zeroBuffer, 0,
                              std::min<uint32_t>(code.constantBuffers[i].glSize, 65536));
    }
    for (size_t u = 0; u < code.units.size(); ++u) {
        const SamplerUnit& unit = code.units[u];
        const ShaderResourceView* view = unit.textureSlot < 16 ? s.resources[stage][unit.textureSlot].get() : nullptr;
        if (view && view->texture) makePendingClear(*view->texture);
        const GLuint texture = view && view->texture ? view->texture->name_ : device.impl_->zeroTexture;
        glBindTextureUnit(base + static_cast<GLuint>(u), texture);
        const SamplerState* sampler =
            unit.samplerSlot >= 0 && unit.samplerSlot < 16 ? s.samplers[stage][unit.samplerSlot].get() : nullptr;
        glBindSampler(base + static_cast<GLuint>(u), sampler ? sampler->name_ : 0);
    }
}

static bool bindImages(const ShaderCode& code, const std::shared_ptr<UnorderedAccessView>* views, uint64_t* bound)
{
    bool any = false;
    for (const auto& u : code.unorderedAccess) {
        const UnorderedAccessView* view = u.slot < 8 ? views[u.slot].get() : nullptr;
        any = true;
        const uint64_t serial = view && view->texture ? view->texture->serial_ : 0;
        if (view && view->texture) makePendingClear(*view->texture);
        if (u.slot < 8) {
            if (bound[u.slot] == serial) continue;
            bound[u.slot] = serial;
        }
        if (view && view->texture) {
            const FormatInfo* f = findFormat(view->texture->desc_.format);
            glBindImageTexture(u.slot, view->texture->name_, 0, GL_FALSE, 0, GL_READ_WRITE, f->internal);
        } else {
            glBindImageTexture(u.slot, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
        }
    }
    return any;
}

namespace {

// Makes the pending image writes visible to whatever comes next.
void settle(DeviceContext::State& s)
{
    GpuLock lock;
    if (!s.imageWritesPending) return;
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    s.imageWritesPending = false;
}

}  // namespace

void DeviceContext::draw(uint32_t vertexCount, uint32_t startVertex)
{
    GpuLock lock;
    State& s = *state_;
    Device::Impl& impl = *device_.impl_;
    if (!s.vertexShader) return;
    ++counters_.draws;
    const bool ordered = s.pixelShader && s.pixelShader->code_.rasterizerOrdered && device_.orderedWithoutBarriers();
    if (!ordered) settle(s);

    // Render targets.
    uint32_t alphaTargets = 0, readFix = 0;
    GLenum buffers[8];
    uint32_t targetCount = 0, drawMask = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const Texture2D* t = s.targets[i] ? s.targets[i]->texture.get() : nullptr;
        if (t) makePendingClear(*t);
        const GLuint name = t ? t->name_ : 0;
        const uint64_t serial = t ? t->serial_ : 0;
        if (serial != s.attached[i]) {
            glNamedFramebufferTexture(impl.framebuffer, GL_COLOR_ATTACHMENT0 + i, name, 0);
            s.attached[i] = serial;
        }
        buffers[i] = name ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (name) targetCount = i + 1, drawMask |= 1u << i;
        if (t && findFormat(t->desc_.format)->alphaOnly) alphaTargets |= 1u << i;
    }
    if (s.pixelShader && s.pixelShader->readsTargetInPlace_ && s.targets[0] && s.targets[0]->texture) {
        const FormatInfo* f = findFormat(s.targets[0]->texture->desc_.format);
        readFix = f->alphaOnly ? 1 : f->swizzleA == GL_ONE ? 2 : 0;
    }
    State::Applied& gl = s.applied;
    if (!gl.valid || gl.drawBuffers != drawMask) {
        glNamedFramebufferDrawBuffers(impl.framebuffer, static_cast<GLsizei>(std::max(targetCount, 1u)), buffers);
        gl.drawBuffers = drawMask;
    }
    if (targetCount == 0) {
        glNamedFramebufferParameteri(impl.framebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH,
                                     std::max(1, static_cast<int>(s.viewport.topLeftX + s.viewport.width)));
        glNamedFramebufferParameteri(impl.framebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT,
                                     std::max(1, static_cast<int>(s.viewport.topLeftY + s.viewport.height)));
    }

    // The program for this pair and these targets.
    const bool dual = s.blend && s.blend->dualSource && s.pixelShader && s.pixelShader->dualObject_;
    const uint32_t variant = (dual ? 1u : 0u) | (alphaTargets << 1) | (readFix << 9);
    const Device::Impl::ProgramKey key{s.vertexShader->serial_, s.pixelShader ? s.pixelShader->serial_ : 0, variant};
    GLuint program = 0;
    const bool sameKey = gl.key.first == key.first && gl.key.second == key.second && gl.key.variant == key.variant;
    if (sameKey) {
        program = gl.keyProgram;
    } else if (auto it = impl.programs.find(key); it != impl.programs.end()) {
        program = it->second;
    } else {
        program = glCreateProgram();
        glAttachShader(program, s.vertexShader->object_);
        GLuint variantObject = 0;
        if (s.pixelShader) {
            if (alphaTargets || readFix) {
                variantObject = glCreateShader(GL_FRAGMENT_SHADER);
                const ShaderCode& code = s.pixelShader->code_;
                const std::string text = targetVariant(dual                                 ? code.glslDualSource
                                                       : s.pixelShader->readsTargetInPlace_ ? code.glslTargetRead
                                                                                            : code.glsl,
                                                       alphaTargets, readFix);
                const char* t = text.c_str();
                glShaderSource(variantObject, 1, &t, nullptr);
                glCompileShader(variantObject);
                glAttachShader(program, variantObject);
            } else {
                glAttachShader(program, dual ? s.pixelShader->dualObject_ : s.pixelShader->object_);
            }
        }
        std::string message;
        const bool ok = linkProgram(program, message);
        if (variantObject) glDeleteShader(variantObject);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
        impl.programs[key] = program;  // a failed link stays failed: draw nothing
    }
    gl.key = key;
    gl.keyProgram = program;
    if (!program) return;
    if (!gl.valid || gl.program != program) {
        glUseProgram(program);
        gl.program = program;
    }

    // Vertex inputs by semantic.
    if (s.vertexSetupVs != s.vertexShader->serial_ || s.vertexSetupLayout != (s.layout ? s.layout->serial_ : 0)) {
        for (uint32_t i = 0; i < 32; ++i)
            if ((s.enabledAttributes >> i) & 1) glDisableVertexArrayAttrib(impl.vertexArray, i);
        s.enabledAttributes = 0;
        if (s.layout) {
            for (const auto& in : s.vertexShader->code_.inputs) {
                if (in.systemValue || in.location >= 32) continue;
                std::string name = in.semanticName;
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                for (const auto& e : s.layout->elements) {
                    if (e.semanticName != name || e.semanticIndex != in.semanticIndex) continue;
                    const FormatInfo* f = findFormat(e.format);
                    glEnableVertexArrayAttrib(impl.vertexArray, in.location);
                    // Integer formats reach integer inputs unconverted.
                    if (f->type == GL_FLOAT)
                        glVertexArrayAttribFormat(impl.vertexArray, in.location, static_cast<GLint>(f->components),
                                                  GL_FLOAT, GL_FALSE, e.offset);
                    else
                        glVertexArrayAttribIFormat(impl.vertexArray, in.location, static_cast<GLint>(f->components),
                                                   f->type, e.offset);
                    glVertexArrayAttribBinding(impl.vertexArray, in.location, e.inputSlot);
                    s.enabledAttributes |= 1u << in.location;
                    break;
                }
            }
        }
        s.vertexSetupVs = s.vertexShader->serial_;
        s.vertexSetupLayout = s.layout ? s.layout->serial_ : 0;
    }

    // Fixed-function state, where it changed.
    const Viewport& v = s.viewport;
    if (!gl.valid || std::memcmp(&gl.viewport, &v, sizeof(Viewport)) != 0) {
        glViewportIndexedf(0, v.topLeftX, v.topLeftY, v.width, v.height);
        glDepthRangeIndexed(0, v.minDepth, v.maxDepth);
        gl.viewport = v;
    }
    const RasterizerDesc rasterizer = s.rasterizer ? s.rasterizer->desc : RasterizerDesc{};
    if (!gl.valid || gl.rasterizer != s.rasterizer) {
        if (rasterizer.cullMode == CullMode::none) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(rasterizer.cullMode == CullMode::front ? GL_FRONT : GL_BACK);
        }
        glFrontFace(rasterizer.frontCounterClockwise ? GL_CCW : GL_CW);
        glPolygonMode(GL_FRONT_AND_BACK, rasterizer.fillMode == FillMode::wireframe ? GL_LINE : GL_FILL);
        if (rasterizer.depthClipEnable)
            glDisable(GL_DEPTH_CLAMP);
        else
            glEnable(GL_DEPTH_CLAMP);
        gl.rasterizer = s.rasterizer;
    }
    // What the draw may write: the viewport, inside the scissor and the bounds.
    const auto within = [](Rect a, const Rect& b) {
        return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    };
    Rect reach{static_cast<int32_t>(std::floor(v.topLeftX)), static_cast<int32_t>(std::floor(v.topLeftY)),
               static_cast<int32_t>(std::ceil(v.topLeftX + v.width)),
               static_cast<int32_t>(std::ceil(v.topLeftY + v.height))};
    if (rasterizer.scissorEnable) reach = within(reach, s.scissor);
    if (s.drawBoundsOn) reach = within(reach, s.drawBounds);
    if (rasterizer.scissorEnable || s.drawBoundsOn) {
        const Rect r =
            s.drawBoundsOn ? (rasterizer.scissorEnable ? within(s.scissor, s.drawBounds) : s.drawBounds) : s.scissor;
        if (!gl.valid || !gl.scissorOn) glEnable(GL_SCISSOR_TEST);
        if (!gl.valid || !gl.scissorOn || std::memcmp(&gl.scissor, &r, sizeof(Rect)) != 0)
            glScissorIndexed(0, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        gl.scissorOn = true;
        gl.scissor = r;
    } else if (!gl.valid || gl.scissorOn) {
        glDisable(GL_SCISSOR_TEST);
        gl.scissorOn = false;
    }

    const uint32_t blendTargets = std::max(targetCount, 1u);
    if (!gl.valid || gl.blend != s.blend || gl.blendTargets != blendTargets || gl.alphaTargets != alphaTargets) {
        const BlendDesc blend = s.blend ? s.blend->desc : BlendDesc{};
        for (uint32_t i = 0; i < blendTargets; ++i) {
            RenderTargetBlendDesc rt = blend.renderTarget[blend.independentBlendEnable ? i : 0];
            const bool alpha = (alphaTargets >> i) & 1;
            if (alpha) {
                rt.srcBlend = alphaFactor(rt.srcBlendAlpha);
                rt.destBlend = alphaFactor(rt.destBlendAlpha);
                rt.blendOp = rt.blendOpAlpha;
            }
            if (rt.blendEnable) {
                glEnablei(GL_BLEND, i);
                glBlendFuncSeparatei(i, blendFactor(rt.srcBlend), blendFactor(rt.destBlend),
                                     blendFactor(rt.srcBlendAlpha), blendFactor(rt.destBlendAlpha));
                glBlendEquationSeparatei(i, blendOp(rt.blendOp), blendOp(rt.blendOpAlpha));
            } else {
                glDisablei(GL_BLEND, i);
            }
            const uint8_t m = rt.writeMask;
            if (alpha)
                glColorMaski(i, (m & 8) != 0, GL_TRUE, GL_TRUE, GL_TRUE);
            else
                glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        }
        gl.blend = s.blend;
        gl.blendTargets = blendTargets;
        gl.alphaTargets = alphaTargets;
    }
    if (!gl.valid || std::memcmp(gl.blendColor, s.blendFactor, sizeof(gl.blendColor)) != 0) {
        glBlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]);
        std::memcpy(gl.blendColor, s.blendFactor, sizeof(gl.blendColor));
    }
    gl.valid = true;

    bindStageResources(device_, s, *s.vertexShader, vs);
    bool images = false;
    if (s.pixelShader) {
        bindStageResources(device_, s, *s.pixelShader, ps);
        images = bindImages(s.pixelShader->code_, s.pixelViews, s.applied.images);
    }
    glDrawArrays(topologyMode(s.topology), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    for (uint32_t i = 0; i < 8; ++i) {
        if (s.targets[i] && s.targets[i]->texture) {
            const Texture2D& t = *s.targets[i]->texture;
            ++t.writes_;
            const Rect r{std::max(reach.left, 0), std::max(reach.top, 0),
                         std::min(reach.right, static_cast<int32_t>(t.desc_.width)),
                         std::min(reach.bottom, static_cast<int32_t>(t.desc_.height))};
            if (r.left < r.right && r.top < r.bottom) t.addWritten(r);
        }
        if (s.pixelViews[i] && s.pixelViews[i]->texture) {
            s.pixelViews[i]->texture->markUnboundedWrite();
        }
    }
    // Direct3D orders unordered-access writes between draws. Between
    // rasterizer-ordered draws the device keeps that order itself; the
    // barrier waits for whatever else comes next.
    if (images) {
        if (ordered)
            s.imageWritesPending = true;
        else
            glMemoryBarrier(GL_ALL_BARRIER_BITS);
    }
}

void DeviceContext::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    settle(*state_);
    GpuLock lock;
    State& s = *state_;
    Device::Impl& impl = *device_.impl_;
    if (!s.computeShader) return;
    ++counters_.dispatches;
    const Device::Impl::ProgramKey key{s.computeShader->serial_, 0, 0};
    GLuint program = 0;
    if (auto it = impl.programs.find(key); it != impl.programs.end()) {
        program = it->second;
    } else {
        program = glCreateProgram();
        glAttachShader(program, s.computeShader->object_);
        std::string message;
        if (!linkProgram(program, message)) {
            glDeleteProgram(program);
            program = 0;
        }
        impl.programs[key] = program;
    }
    if (!program) return;
    if (!s.applied.valid || s.applied.program != program) {
        glUseProgram(program);
        s.applied.program = program;
    }
    bindStageResources(device_, s, *s.computeShader, cs);
    bindImages(s.computeShader->code_, s.computeViews, s.applied.images);
    glDispatchCompute(x, y, z);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    for (const auto& view : s.computeViews)
        if (view && view->texture) view->texture->markUnboundedWrite();
}

void DeviceContext::clearRenderTargetView(const std::shared_ptr<RenderTargetView>& view, const float color[4])
{
    settle(*state_);
    if (!view || !view->texture) return;
    GpuLock lock;
    const Texture2D& t = *view->texture;
    ++t.writes_;
    // Made when the texture is next used: a clear that another clear or a
    // whole copy replaces first never costs its fill.
    t.clearPending_ = true;
    std::copy_n(color, 4, t.clearColour_);
}

void Texture2D::addWritten(const Rect& area) const
{
    if (writtenCount_ == writtenAreas) {
        Rect all = written_[0];
        for (uint32_t i = 1; i < writtenCount_; ++i) {
            const Rect& a = written_[i];
            all = {std::min(all.left, a.left), std::min(all.top, a.top), std::max(all.right, a.right),
                   std::max(all.bottom, a.bottom)};
        }
        written_[0] = all;
        writtenCount_ = 1;
    }
    written_[writtenCount_++] = area;
}

void makePendingClear(const Texture2D& t)
{
    if (!t.clearPending_) return;
    t.clearPending_ = false;
    const float* color = t.clearColour_;
    const FormatInfo* f = findFormat(t.desc_.format);
    // Where the texture still holds this colour outside what was drawn, only that is filled.
    const bool again = t.cleared_ && std::memcmp(t.clearedColour_, color, sizeof t.clearedColour_) == 0;
    Rect areas[Texture2D::writtenAreas];
    const uint32_t count = t.writtenCount_;
    std::copy_n(t.written_, count, areas);
    t.cleared_ = true;
    std::copy_n(color, 4, t.clearedColour_);
    t.writtenCount_ = 0;
    if (again && count == 0) return;
    const auto fill = [&](GLenum format, GLenum type, const void* data) {
        if (!again) return glClearTexImage(t.name_, 0, format, type, data);
        for (uint32_t k = 0; k < count; ++k) {
            const Rect& a = areas[k];
            glClearTexSubImage(t.name_, 0, a.left, a.top, 0, a.right - a.left, a.bottom - a.top, 1, format, type, data);
        }
    };
    if (f->alphaOnly) {
        fill(GL_RED, GL_FLOAT, &color[3]);
    } else if (f->type == GL_HALF_FLOAT) {
        const uint16_t half[4] = {floatToHalf(color[0]), floatToHalf(color[1]), floatToHalf(color[2]),
                                  floatToHalf(color[3])};
        fill(GL_RGBA, GL_HALF_FLOAT, half);
    } else {
        fill(f->format == GL_BGRA ? GL_RGBA : f->format, GL_FLOAT, color);
    }
}

void DeviceContext::copySubresourceRegion(const std::shared_ptr<Texture2D>& destination, uint32_t x, uint32_t y,
                                          const std::shared_ptr<Texture2D>& source, const Box* box)
{
    settle(*state_);
    if (!destination || !source) return;
    const Texture2DDesc& d = destination->desc_;
    const Texture2DDesc& sd = source->desc_;
    if (findFormat(d.format)->cpuBytes != findFormat(sd.format)->cpuBytes) return;
    Box b = box ? *box : Box{0, 0, 0, sd.width, sd.height, 1};
    // Direct3D drops copies whose box leaves the source or the destination.
    if (b.left >= b.right || b.top >= b.bottom || b.right > sd.width || b.bottom > sd.height) return;
    const uint32_t w = b.right - b.left, h = b.bottom - b.top;
    if (x + static_cast<uint64_t>(w) > d.width || y + static_cast<uint64_t>(h) > d.height) return;
    // Two-pixel formats move whole pairs only, as Direct3D requires.
    if (findFormat(d.format)->packedYuv && ((b.left | b.right | x) & 1)) return;
    GpuLock lock;
    makePendingClear(*source);
    if (x == 0 && y == 0 && w == d.width && h == d.height)
        destination->clearPending_ = false;
    else
        makePendingClear(*destination);
    destination->markUnboundedWrite();
    const uint32_t bytes = findFormat(d.format)->cpuBytes;
    const bool fromStaging = sd.usage == Usage::staging, toStaging = d.usage == Usage::staging;
    if (toStaging && fromStaging) {
        for (uint32_t r = 0; r < h; ++r)
            std::memcpy(&destination->memory_[(static_cast<size_t>(y + r) * d.width + x) * bytes],
                        &source->memory_[(static_cast<size_t>(b.top + r) * sd.width + b.left) * bytes],
                        static_cast<size_t>(w) * bytes);
    } else if (toStaging) {
        downloadTexture(*source, b.left, b.top, w, h,
                        &destination->memory_[(static_cast<size_t>(y) * d.width + x) * bytes], d.width * bytes);
    } else if (fromStaging) {
        uploadTexture(*destination, x, y, w, h,
                      &source->memory_[(static_cast<size_t>(b.top) * sd.width + b.left) * bytes], sd.width * bytes);
    } else {
        glCopyImageSubData(source->name_, GL_TEXTURE_2D, 0, static_cast<GLint>(b.left), static_cast<GLint>(b.top), 0,
                           destination->name_, GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), 0,
                           static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1);
    }
}

void DeviceContext::copyResource(const std::shared_ptr<Texture2D>& destination,
                                 const std::shared_ptr<Texture2D>& source)
{
    settle(*state_);
    if (!destination || !source) return;
    if (destination->desc_.width != source->desc_.width || destination->desc_.height != source->desc_.height) return;
    copySubresourceRegion(destination, 0, 0, source, nullptr);
}

void DeviceContext::updateSubresource(const std::shared_ptr<Texture2D>& texture, const Box* box, const void* data,
                                      uint32_t rowPitch)
{
    settle(*state_);
    if (!texture || !data) return;
    const Texture2DDesc& d = texture->desc_;
    Box b = box ? *box : Box{0, 0, 0, d.width, d.height, 1};
    if (b.left >= b.right || b.top >= b.bottom || b.right > d.width || b.bottom > d.height) return;
    if (findFormat(d.format)->packedYuv && ((b.left | b.right) & 1)) return;
    GpuLock lock;
    if (b.left == 0 && b.top == 0 && b.right == d.width && b.bottom == d.height)
        texture->clearPending_ = false;
    else
        makePendingClear(*texture);
    texture->markUnboundedWrite();
    const uint32_t bytes = findFormat(d.format)->cpuBytes;
    if (d.usage == Usage::staging) {
        for (uint32_t r = 0; r < b.bottom - b.top; ++r)
            std::memcpy(&texture->memory_[(static_cast<size_t>(b.top + r) * d.width + b.left) * bytes],
                        static_cast<const uint8_t*>(data) + static_cast<size_t>(r) * rowPitch,
                        static_cast<size_t>(b.right - b.left) * bytes);
        return;
    }
    uploadTexture(*texture, b.left, b.top, b.right - b.left, b.bottom - b.top, data, rowPitch);
}

void DeviceContext::updateSubresource(const std::shared_ptr<Buffer>& buffer, const void* data)
{
    if (!buffer || !data) return;
    GpuLock lock;
    if (buffer->desc_.bindFlags == Bind::constantBuffer) {
        std::memcpy(buffer->shadow_.data(), data, buffer->shadow_.size());
        ++buffer->version_;
    } else {
        glNamedBufferSubData(buffer->name_, 0, buffer->desc_.byteWidth, data);
    }
}

HRESULT DeviceContext::readTexture(const std::shared_ptr<Texture2D>& texture, void* rows, uint32_t rowPitch)
{
    settle(*state_);
    if (!texture || !rows) return E_INVALIDARG;
    GpuLock lock;
    PendingRead read;
    const HRESULT hr = beginRead(texture, read);
    return failed(hr) ? hr : read.finish(rows, rowPitch);
}

HRESULT DeviceContext::beginRead(const std::shared_ptr<Texture2D>& texture, PendingRead& read)
{
    settle(*state_);
    read.drop();
    if (!texture) return E_INVALIDARG;
    GpuLock lock;
    read.texture_ = texture;
    read.generation_ = deviceGenerationNow();
    ++texture->pendingReads_;
    makePendingClear(*texture);
    if (texture->name_) {
        read.fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // The fence must reach the GPU for another context to wait on it.
        glFlush();
    }
    return S_OK;
}

PendingRead::~PendingRead()
{
    drop();
}

PendingRead::PendingRead(PendingRead&& other) noexcept
    : texture_(std::move(other.texture_)), fence_(other.fence_), generation_(other.generation_)
{
    other.fence_ = nullptr;
}

PendingRead& PendingRead::operator=(PendingRead&& other) noexcept
{
    if (this != &other) {
        drop();
        texture_ = std::move(other.texture_);
        fence_ = other.fence_;
        generation_ = other.generation_;
        other.fence_ = nullptr;
    }
    return *this;
}

void PendingRead::drop()
{
    if (!texture_) return;
    if (fence_ && generation_ == deviceGenerationNow()) {
        GpuLock lock;
        glDeleteSync(static_cast<GLsync>(fence_));
    }
    fence_ = nullptr;
    --texture_->pendingReads_;
    texture_.reset();
}

namespace {

// Rows top to top + count of the texture into memory on the context current
// on this thread.
void readRows(const Texture2D& texture, uint32_t top, uint32_t count, void* rows, uint32_t rowPitch)
{
    const Texture2DDesc& d = texture.desc_;
    const uint32_t bytes = findFormat(d.format)->cpuBytes;
    if (d.usage == Usage::staging) {
        for (uint32_t r = 0; r < count; ++r)
            std::memcpy(static_cast<uint8_t*>(rows) + static_cast<size_t>(r) * rowPitch,
                        &texture.memory_[static_cast<size_t>(top + r) * d.width * bytes],
                        static_cast<size_t>(d.width) * bytes);
    } else {
        downloadTexture(texture, 0, top, d.width, count, rows, rowPitch);
    }
}

// Float textures are read on a reader context through its framebuffer:
// the texture-image calls of a share group wait for one another (Mesa holds
// the group's texture mutex in them), so a read through them would stall the
// drawing context's clears and uploads, and they its read. Float reads are
// not clamped and come out as the texels are. False when the texture cannot
// be read so.
bool attachForReading(Device::Impl::Reader& reader, const Texture2D& texture)
{
    const FormatInfo* f = findFormat(texture.desc_.format);
    if (!texture.name_ || !f->renderTarget || f->alphaOnly || f->packedYuv || f->format != GL_RGBA ||
        (f->type != GL_HALF_FLOAT && f->type != GL_FLOAT))
        return false;
    if (!reader.framebuffer) {
        glCreateFramebuffers(1, &reader.framebuffer);
        if (!reader.framebuffer) return false;
        glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
        glNamedFramebufferReadBuffer(reader.framebuffer, GL_COLOR_ATTACHMENT0);
    }
    glNamedFramebufferTexture(reader.framebuffer, GL_COLOR_ATTACHMENT0, texture.name_, 0);
    if (glCheckNamedFramebufferStatus(reader.framebuffer, GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glNamedFramebufferTexture(reader.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader.framebuffer);
    return true;
}

// The texture leaves the reader's framebuffer, which would otherwise keep
// its storage alive after the texture is deleted.
void detachAfterReading(const Device::Impl::Reader& reader)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glNamedFramebufferTexture(reader.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
}

// Rows top to top + count of the texture attached to the bound read framebuffer.
void readPixelRows(const Texture2D& texture, uint32_t top, uint32_t count, void* rows, uint32_t rowPitch)
{
    const FormatInfo* f = findFormat(texture.desc_.format);
    const uint32_t width = texture.desc_.width;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (rowPitch % f->cpuBytes == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / f->cpuBytes));
        glReadnPixels(0, static_cast<GLint>(top), static_cast<GLsizei>(width), static_cast<GLsizei>(count), f->format,
                      f->type, static_cast<GLsizei>(static_cast<size_t>(rowPitch) * (count - 1) + width * f->cpuBytes),
                      rows);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    for (uint32_t r = 0; r < count; ++r)
        glReadnPixels(0, static_cast<GLint>(top + r), static_cast<GLsizei>(width), 1, f->format, f->type,
                      static_cast<GLsizei>(width * f->cpuBytes),
                      static_cast<uint8_t*>(rows) + static_cast<size_t>(r) * rowPitch);
}

// All rows into rows, or (band set) bands of bandRows rows each into rows
// and handed on before the next is read; through the bound read framebuffer
// when throughFramebuffer.
void readBands(const Texture2D& texture, void* rows, uint32_t rowPitch, uint32_t bandRows,
               void (*band)(void*, uint32_t, uint32_t), void* context, bool throughFramebuffer = false)
{
    const uint32_t height = texture.desc_.height;
    const auto read = throughFramebuffer ? &readPixelRows : &readRows;
    if (!band) return read(texture, 0, height, rows, rowPitch);
    for (uint32_t top = 0; top < height; top += bandRows) {
        const uint32_t count = std::min(bandRows, height - top);
        read(texture, top, count, rows, rowPitch);
        band(context, top, count);
    }
}

}  // namespace

HRESULT PendingRead::finish(void* rows, uint32_t rowPitch)
{
    return finishInBands(rows, rowPitch, 0, nullptr, nullptr);
}

HRESULT PendingRead::finishInBands(void* rows, uint32_t rowPitch, uint32_t bandRows,
                                   void (*band)(void* context, uint32_t top, uint32_t count), void* context)
{
    if (!texture_) return E_INVALIDARG;
    const Texture2D& t = *texture_;
    const FormatInfo* f = findFormat(t.desc_.format);
    if (!rows || rowPitch < t.desc_.width * f->cpuBytes || (band && bandRows == 0)) return E_INVALIDARG;
    if (generation_ != deviceGenerationNow()) {
        drop();
        return DXGI_ERROR_UNSUPPORTED;  // the device went away
    }
    Device* device = currentDevice();
    Device::Impl::Reader reader;
    // Without the lock, a context of the share group reads while the lock's
    // context goes on drawing; staging memory and G8R8_G8B8 packing use
    // the device's own memory, so they take the lock.
    if (t.name_ && !f->packedYuv && !GpuLock::heldByCaller()) reader = device->impl_->takeReader();
    if (reader.context != EGL_NO_CONTEXT &&
        eglMakeCurrent(device->impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, reader.context)) {
        glClientWaitSync(static_cast<GLsync>(fence_), 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(static_cast<GLsync>(fence_));
        fence_ = nullptr;
        const bool attached = attachForReading(reader, t);
        readBands(t, rows, rowPitch, bandRows, band, context, attached);
        if (attached) detachAfterReading(reader);
        eglMakeCurrent(device->impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        device->impl_->giveBackReader(reader);
    } else {
        if (reader.context != EGL_NO_CONTEXT) device->impl_->giveBackReader(reader);
        GpuLock lock;
        readBands(t, rows, rowPitch, bandRows, band, context);
    }
    drop();
    return S_OK;
}

HRESULT DeviceContext::map(const std::shared_ptr<Texture2D>& texture, MappedSubresource& mapped)
{
    settle(*state_);
    mapped = {};
    if (!texture || texture->desc_.usage != Usage::staging || !texture->desc_.cpuRead) return E_INVALIDARG;
    const uint32_t bytes = findFormat(texture->desc_.format)->cpuBytes;
    mapped.data = texture->memory_.data();
    mapped.rowPitch = texture->desc_.width * bytes;
    mapped.depthPitch = mapped.rowPitch * texture->desc_.height;
    return S_OK;
}

void DeviceContext::unmap(const std::shared_ptr<Texture2D>&) {}

void DeviceContext::forgetAppliedState()
{
    GpuLock lock;
    state_->applied = {};
}

void DeviceContext::flush()
{
    settle(*state_);
    GpuLock lock;
    glFlush();
}

}  // namespace Platform::Gpu
