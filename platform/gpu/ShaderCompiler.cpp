#include "platform/gpu/ShaderCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/optimizer.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/gpu/Types.h"

namespace Platform::Gpu {

namespace {

// Register classes are shifted apart so that t0, s0, b0 and u0 get distinct
// SPIR-V bindings; the binding then tells the class and the register.
constexpr uint32_t textureBase = 0;
constexpr uint32_t samplerBase = 128;
constexpr uint32_t constantBase = 256;
constexpr uint32_t uavBase = 384;
constexpr uint32_t registerCount = 128;
constexpr uint32_t vertexStageBase = 16;

constexpr uint32_t decorationUserSemantic = 5635;

// The GLSL name of a pixel shader's subpass input.
constexpr const char* targetReadName = "tv_targetRead";

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "TEXCOORD1" to ("TEXCOORD", 1); a name without digits has index 0.
void splitSemantic(const std::string& full, std::string& name, uint32_t& index)
{
    size_t end = full.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(full[end - 1]))) --end;
    name = full.substr(0, end);
    index = 0;
    if (end < full.size()) std::from_chars(full.data() + end, full.data() + full.size(), index);
}

// glslang reports semantics upper-cased; Direct3D's reflection keeps the
// spelling of the source. Take it from the first ": SEMANTIC" that names it.
std::string sourceSpelling(std::string_view source, const std::string& name, uint32_t index)
{
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != ':') continue;
        size_t p = i + 1;
        while (p < source.size() && std::isspace(static_cast<unsigned char>(source[p]))) ++p;
        size_t q = p;
        while (q < source.size() && (std::isalnum(static_cast<unsigned char>(source[q])) || source[q] == '_')) ++q;
        if (q == p) continue;
        std::string word(source.substr(p, q - p));
        std::string n;
        uint32_t k = 0;
        splitSemantic(word, n, k);
        if (k == index && upper(n) == upper(name)) return n;
    }
    return name;
}

// ---------------------------------------------------------------------------
// The input and output signature, read from the unoptimised SPIR-V: the
// optimiser may drop inputs that the shader never reads, but Direct3D keeps
// every declared parameter in its signature.

struct SpirvType {
    uint32_t op = 0;
    uint32_t a = 0, b = 0, c = 0;
};

struct RawInterface {
    uint32_t id = 0;
    bool input = true;
    SignatureParameter parameter;
    bool hasBuiltIn = false;
    uint32_t builtIn = 0;
};

std::vector<RawInterface> readInterface(const std::vector<uint32_t>& words, std::string_view source)
{
    std::map<uint32_t, SpirvType> types;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> variables;  // id -> (pointer type, storage class)
    std::map<uint32_t, std::string> semantics;
    std::map<uint32_t, uint32_t> locations, builtIns;
    std::vector<uint32_t> interface;
    for (size_t i = 5; i < words.size();) {
        const uint32_t op = words[i] & 0xffff;
        const uint32_t count = words[i] >> 16;
        if (count == 0 || i + count > words.size()) break;
        const uint32_t* w = &words[i];
        switch (op) {
            case 15: {  // OpEntryPoint
                size_t p = 3;
                while (p < count) {  // the name, up to and including its zero byte
                    const uint32_t word = w[p++];
                    if ((word >> 24) == 0) break;
                }
                for (; p < count; ++p) interface.push_back(w[p]);
                break;
            }
            case 71:  // OpDecorate
                if (count >= 4 && w[2] == 30) locations[w[1]] = w[3];
                if (count >= 4 && w[2] == 11) builtIns[w[1]] = w[3];
                break;
            case 5632:  // OpDecorateString
                if (count >= 4 && w[2] == decorationUserSemantic)
                    semantics[w[1]] = std::string(reinterpret_cast<const char*>(&w[3]));
                break;
            case 59:  // OpVariable
                if (count >= 4) variables[w[2]] = {w[1], w[3]};
                break;
            case 32:  // OpTypePointer
                if (count >= 4) types[w[1]] = {op, w[2], w[3], 0};
                break;
            case 21:  // OpTypeInt
            case 22:  // OpTypeFloat
            case 23:  // OpTypeVector
            case 20:  // OpTypeBool
            case 28:  // OpTypeArray
                if (count >= 2) types[w[1]] = {op, count > 2 ? w[2] : 0, count > 3 ? w[3] : 0, 0};
                break;
            default:
                break;
        }
        i += count;
    }
    std::vector<RawInterface> result;
    for (uint32_t id : interface) {
        auto v = variables.find(id);
        if (v == variables.end() || (v->second.second != 1 && v->second.second != 3)) continue;
        RawInterface entry;
        entry.id = id;
        entry.input = v->second.second == 1;
        uint32_t type = types[v->second.first].b;
        uint32_t components = 1;
        if (types[type].op == 28) type = types[type].a;
        if (types[type].op == 23) {
            components = types[type].b;
            type = types[type].a;
        }
        const SpirvType& scalar = types[type];
        entry.parameter.componentType = scalar.op == 22   ? ComponentType::float32
                                        : scalar.op == 21 ? (scalar.b ? ComponentType::sint32 : ComponentType::uint32)
                                                          : ComponentType::unknown;
        entry.parameter.mask = static_cast<uint8_t>((1u << std::min<uint32_t>(components, 4)) - 1);
        if (auto b = builtIns.find(id); b != builtIns.end()) {
            entry.hasBuiltIn = true;
            entry.builtIn = b->second;
            entry.parameter.systemValue = true;
        }
        if (auto l = locations.find(id); l != locations.end()) entry.parameter.location = l->second;
        std::string full;
        if (auto s = semantics.find(id); s != semantics.end()) {
            full = s->second;
        } else if (entry.hasBuiltIn) {
            full = entry.builtIn == 15 || entry.builtIn == 0 ? "SV_Position"
                   : entry.builtIn == 22                     ? "SV_Depth"
                                                             : "SV_Unknown";
        }
        if (!entry.hasBuiltIn && upper(full).rfind("SV_TARGET", 0) == 0) entry.parameter.systemValue = true;
        splitSemantic(full, entry.parameter.semanticName, entry.parameter.semanticIndex);
        entry.parameter.semanticName =
            sourceSpelling(source, entry.parameter.semanticName, entry.parameter.semanticIndex);
        result.push_back(std::move(entry));
    }
    return result;
}

// ---------------------------------------------------------------------------
// Constant buffers: glslang lays blocks out with the Direct3D packing
// (packoffset included); GL wants std140. Rewrite every offset and stride to
// std140 and keep the list of byte ranges that moves one to the other.

uint32_t roundUp(uint32_t v, uint32_t a)
{
    return (v + a - 1) / a * a;
}

struct Layout {
    uint32_t size = 0;
    uint32_t align = 4;
};

class Repacker {
public:
    explicit Repacker(spvc_compiler compiler) : compiler_(compiler) {}

    // Lays out the struct of the given type id in std140 (decorations are
    // rewritten) and adds the copies for it at the given base offsets.
    Layout structLayout(spvc_type_id typeId, uint32_t d3dBase, uint32_t glBase, bool emit)
    {
        spvc_type type = spvc_compiler_get_type_handle(compiler_, typeId);
        const spvc_type_id self = spvc_type_get_base_type_id(type);
        const unsigned members = spvc_type_get_num_member_types(type);
        uint32_t cursor = 0;
        std::vector<uint32_t> d3dOffsets(members), glOffsets(members);
        for (unsigned i = 0; i < members; ++i) {
            unsigned offset = 0;
            spvc_compiler_type_struct_member_offset(compiler_, type, i, &offset);
            d3dOffsets[i] = offset;
        }
        for (unsigned i = 0; i < members; ++i) {
            const spvc_type_id memberId = spvc_type_get_member_type(type, i);
            const Layout probe = memberLayout(type, i, memberId, 0, 0, false);
            const uint32_t offset = roundUp(cursor, probe.align);
            glOffsets[i] = offset;
            memberLayout(type, i, memberId, d3dBase + d3dOffsets[i], glBase + offset, emit);
            cursor = offset + probe.size;
        }
        if (emit)
            for (unsigned i = 0; i < members; ++i)
                spvc_compiler_set_member_decoration(compiler_, self, i, SpvDecorationOffset, glOffsets[i]);
        return {roundUp(cursor, 16), 16};
    }

    std::vector<ConstantCopy> copies;

private:
    Layout memberLayout(spvc_type parent, unsigned index, spvc_type_id typeId, uint32_t d3d, uint32_t gl, bool emit)
    {
        spvc_type type = spvc_compiler_get_type_handle(compiler_, typeId);
        const unsigned dims = spvc_type_get_num_array_dimensions(type);
        if (dims > 0) {
            uint32_t elements = 1;
            for (unsigned d = 0; d < dims; ++d)
                elements *= std::max<uint32_t>(1, spvc_type_get_array_dimension(type, d));
            unsigned d3dStride = 16;
            spvc_compiler_type_struct_member_array_stride(compiler_, parent, index, &d3dStride);
            const Layout element = elementLayout(parent, index, type, 0, 0, false);
            const uint32_t stride = roundUp(element.size, 16);
            if (emit) {
                spvc_compiler_set_decoration(compiler_, typeId, SpvDecorationArrayStride, stride);
                for (uint32_t e = 0; e < elements; ++e)
                    elementLayout(parent, index, type, d3d + e * d3dStride, gl + e * stride, true);
            }
            return {stride * elements, 16};
        }
        return elementLayout(parent, index, type, d3d, gl, emit);
    }

    // The type without its array dimensions.
    Layout elementLayout(spvc_type parent, unsigned index, spvc_type type, uint32_t d3d, uint32_t gl, bool emit)
    {
        if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT)
            return structLayout(spvc_type_get_base_type_id(type), d3d, gl, emit);
        const uint32_t vecsize = spvc_type_get_vector_size(type);
        const uint32_t columns = spvc_type_get_columns(type);
        if (columns > 1) {
            const spvc_type_id self = spvc_type_get_base_type_id(parent);
            const bool rowMajor = spvc_compiler_has_member_decoration(compiler_, self, index, SpvDecorationRowMajor);
            unsigned d3dStride = 16;
            spvc_compiler_type_struct_member_matrix_stride(compiler_, parent, index, &d3dStride);
            const uint32_t registers = rowMajor ? vecsize : columns;
            const uint32_t width = rowMajor ? columns : vecsize;
            if (emit) {
                spvc_compiler_set_member_decoration(compiler_, self, index, SpvDecorationMatrixStride, 16);
                for (uint32_t r = 0; r < registers; ++r) add(d3d + r * d3dStride, gl + r * 16, width * 4);
            }
            return {registers * 16, 16};
        }
        if (emit) add(d3d, gl, vecsize * 4);
        return {vecsize * 4, vecsize == 1 ? 4u : vecsize == 2 ? 8u : 16u};
    }

    void add(uint32_t source, uint32_t target, uint32_t size)
    {
        if (!copies.empty()) {
            ConstantCopy& last = copies.back();
            if (last.source + last.size == source && last.target + last.size == target) {
                last.size += size;
                return;
            }
        }
        copies.push_back({source, target, size});
    }

    spvc_compiler compiler_;
};

// ---------------------------------------------------------------------------

struct CrossError {
    std::string text;
};

void crossErrorCallback(void* user, const char* error)
{
    auto* e = static_cast<CrossError*>(user);
    if (!e->text.empty()) e->text += "\n";
    e->text += error;
}

bool translate(const std::vector<uint32_t>& spirv, ShaderStage stage, bool dualSource,
               const std::vector<RawInterface>& raw, ShaderCode& code, std::string& glsl, std::string& error)
{
    CrossError crossError;
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) {
        error = "SPIRV-Cross: no context";
        return false;
    }
    spvc_context_set_error_callback(context, crossErrorCallback, &crossError);
    struct Release {
        spvc_context c;
        ~Release() { spvc_context_destroy(c); }
    } release{context};

    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS) {
        error = crossError.text;
        return false;
    }
    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    auto list = [&](spvc_resource_type type) {
        const spvc_reflected_resource* items = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources, type, &items, &count);
        return std::vector<spvc_reflected_resource>(items, items + count);
    };
    const bool reflect = !dualSource;
    const uint32_t stageBase = stage == ShaderStage::vertex ? vertexStageBase : 0;
    auto binding = [&](SpvId id) { return spvc_compiler_get_decoration(compiler, id, SpvDecorationBinding); };

    for (const auto& ubo : list(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
        const uint32_t b = binding(ubo.id);
        if (b < constantBase || b >= constantBase + registerCount) {
            error = std::string("constant buffer without a register: ") + ubo.name + " " + std::to_string(b);
            return false;
        }
        spvc_type type = spvc_compiler_get_type_handle(compiler, ubo.base_type_id);
        size_t d3dSize = 0;
        spvc_compiler_get_declared_struct_size(compiler, type, &d3dSize);
        Repacker repacker(compiler);
        const Layout layout = repacker.structLayout(ubo.base_type_id, 0, 0, true);
        // Vertex-shader slots sit above the others: GL has one namespace per program.
        spvc_compiler_set_decoration(compiler, ubo.id, SpvDecorationBinding, b - constantBase + stageBase);
        if (reflect) {
            ConstantBufferInfo info;
            info.name = spvc_compiler_get_name(compiler, ubo.id);
            if (info.name.empty()) info.name = ubo.name;
            info.slot = b - constantBase;
            info.size = roundUp(static_cast<uint32_t>(d3dSize), 16);
            info.glSize = std::max<uint32_t>(layout.size, 16);
            info.copies = std::move(repacker.copies);
            info.identity = std::all_of(info.copies.begin(), info.copies.end(),
                                        [](const ConstantCopy& c) { return c.source == c.target; });
            code.constantBuffers.push_back(std::move(info));
        }
    }
    if (!list(SPVC_RESOURCE_TYPE_STORAGE_BUFFER).empty()) {
        error = "buffer resources are not supported";
        return false;
    }
    std::map<uint32_t, uint32_t> imageSlots, samplerSlots;  // variable id -> register
    for (const auto& image : list(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE)) {
        const uint32_t b = binding(image.id) - textureBase;
        if (b >= registerCount) {
            error = std::string("texture without a register: ") + image.name;
            return false;
        }
        imageSlots[image.id] = b;
        if (reflect) code.textures.push_back({image.name, b});
    }
    for (const auto& sampler : list(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS)) {
        const uint32_t b = binding(sampler.id) - samplerBase;
        if (b >= registerCount) {
            error = std::string("sampler without a register: ") + sampler.name;
            return false;
        }
        samplerSlots[sampler.id] = b;
        if (reflect) code.samplers.push_back({sampler.name, b});
    }
    for (const auto& image : list(SPVC_RESOURCE_TYPE_STORAGE_IMAGE)) {
        const uint32_t b = binding(image.id) - uavBase;
        if (b >= registerCount) {
            error = std::string("unordered-access view without a register: ") + image.name;
            return false;
        }
        spvc_compiler_set_decoration(compiler, image.id, SpvDecorationBinding, b);
        if (reflect) code.unorderedAccess.push_back({image.name, b});
    }
    spvc_variable_id dummy = 0;
    spvc_compiler_build_dummy_sampler_for_combined_images(compiler, &dummy);
    spvc_compiler_build_combined_image_samplers(compiler);
    const spvc_combined_image_sampler* combined = nullptr;
    size_t combinedCount = 0;
    spvc_compiler_get_combined_image_samplers(compiler, &combined, &combinedCount);
    std::vector<SamplerUnit> units;
    for (size_t i = 0; i < combinedCount; ++i) {
        SamplerUnit unit;
        unit.textureSlot = imageSlots[combined[i].image_id];
        auto s = samplerSlots.find(combined[i].sampler_id);
        unit.samplerSlot = s == samplerSlots.end() ? -1 : static_cast<int32_t>(s->second);
        spvc_compiler_set_decoration(compiler, combined[i].combined_id, SpvDecorationBinding,
                                     static_cast<unsigned>(i) + stageBase);
        units.push_back(unit);
    }
    // A subpass input is the target's own pixel: this text reads it as the
    // texture its register names, at the fragment; the in-place text
    // (targetReadText) reads the target itself.
    const auto subpassInputs = list(SPVC_RESOURCE_TYPE_SUBPASS_INPUT);
    if (subpassInputs.size() > 1 || (!subpassInputs.empty() && (stage != ShaderStage::pixel || dualSource))) {
        error = "only a pixel shader with one target reads one subpass input";
        return false;
    }
    for (const auto& input : subpassInputs) {
        const uint32_t b = binding(input.id) - textureBase;
        if (b >= registerCount) {
            error = std::string("subpass input without a register: ") + input.name;
            return false;
        }
        spvc_compiler_set_name(compiler, input.id, targetReadName);
        spvc_compiler_set_decoration(compiler, input.id, SpvDecorationBinding,
                                     static_cast<unsigned>(units.size()) + stageBase);
        units.push_back({b, -1});
        if (reflect) code.textures.push_back({input.name, b});
    }
    if (reflect) code.units = units;

    // Varyings between stages link by semantic: name them after it and let
    // GL match names. Vertex inputs keep their locations for the input layout.
    auto semanticOf = [&](SpvId id) {
        for (const auto& r : raw)
            if (r.id == id) return upper(r.parameter.semanticName) + std::to_string(r.parameter.semanticIndex);
        const char* s =
            spvc_compiler_get_decoration_string(compiler, id, static_cast<SpvDecoration>(decorationUserSemantic));
        return upper(s ? s : "");
    };
    if (stage == ShaderStage::vertex) {
        for (const auto& out : list(SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
            spvc_compiler_set_name(compiler, out.id, ("tv_" + semanticOf(out.id)).c_str());
            spvc_compiler_unset_decoration(compiler, out.id, SpvDecorationLocation);
        }
    }
    if (stage == ShaderStage::pixel) {
        for (const auto& in : list(SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
            spvc_compiler_set_name(compiler, in.id, ("tv_" + semanticOf(in.id)).c_str());
            spvc_compiler_unset_decoration(compiler, in.id, SpvDecorationLocation);
        }
        for (const auto& out : list(SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
            const uint32_t location = spvc_compiler_get_decoration(compiler, out.id, SpvDecorationLocation);
            spvc_compiler_set_name(compiler, out.id, ("tv_target" + std::to_string(location)).c_str());
            if (dualSource && location == 1) {
                spvc_compiler_set_decoration(compiler, out.id, SpvDecorationLocation, 0);
                spvc_compiler_set_decoration(compiler, out.id, SpvDecorationIndex, 1);
            }
        }
        // GL's window origin is the first row in memory, which the clip
        // control maps to the top: the shader must not flip FragCoord again.
        spvc_compiler_unset_execution_mode(compiler, SpvExecutionModeOriginUpperLeft);
    }
    if (stage == ShaderStage::compute)
        for (unsigned i = 0; i < 3; ++i)
            code.threadGroup[i] =
                spvc_compiler_get_execution_mode_argument_by_index(compiler, SpvExecutionModeLocalSize, i);

    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    const char* text = nullptr;
    if (spvc_compiler_compile(compiler, &text) != SPVC_SUCCESS || !text) {
        error = crossError.text.empty() ? "SPIRV-Cross failed" : crossError.text;
        return false;
    }
    glsl = text;
    return true;
}

// The text that reads the target in place (framebuffer fetch) where the
// translated one fetches the subpass input's texture at the fragment, as
// SPIRV-Cross writes every such read outside Vulkan. The first target's
// value on entry is what the input gives, whatever main writes later.
bool targetReadText(const std::string& glsl, std::string& out, std::string& error)
{
    const std::string name = targetReadName;
    const std::string read = "texelFetch(" + name + ", ivec2(gl_FragCoord.xy), 0)";
    const std::string output = "layout(location = 0) out vec4 tv_target0;";
    const std::string version = "#version 450\n";
    const std::string main = "void main()\n{\n";
    out = glsl;
    const size_t declaration = out.find("uniform sampler2D " + name + ";");
    const size_t lineStart = declaration == std::string::npos ? declaration : out.rfind('\n', declaration);
    const size_t lineEnd = declaration == std::string::npos ? declaration : out.find('\n', declaration);
    if (lineStart == std::string::npos || lineEnd == std::string::npos || out.find(output) == std::string::npos ||
        out.rfind(version, 0) != 0 || out.find(main) == std::string::npos) {
        error = "the subpass input's translation is not the expected one";
        return false;
    }
    out.erase(lineStart, lineEnd - lineStart);
    for (size_t p = out.find(read); p != std::string::npos; p = out.find(read, p + name.size()))
        out.replace(p, read.size(), name);
    out.replace(out.find(output), output.size(), "layout(location = 0) inout vec4 tv_target0;");
    out.insert(out.find(main) + main.size(), "    vec4 " + name + " = tv_target0;\n");
    out.insert(version.size(), "#extension GL_EXT_shader_framebuffer_fetch : require\n");
    // Any other use of the input (its size, another position) has no in-place form.
    size_t uses = 0;
    for (size_t p = out.find(name); p != std::string::npos; p = out.find(name, p + name.size())) ++uses;
    const size_t reads = [&] {
        size_t n = 0;
        for (size_t p = glsl.find(read); p != std::string::npos; p = glsl.find(read, p + read.size())) ++n;
        return n;
    }();
    if (uses != reads + 1) {
        error = "the subpass input is used other than read at the fragment";
        return false;
    }
    return true;
}

// glslang's "ERROR: name:12: 'x' : undeclared identifier" lines to
// "name(12,1): error: 'x' : undeclared identifier".
std::string rewriteMessages(const std::string& log, const std::string& sourceName)
{
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        std::string kind;
        if (line.rfind("ERROR: ", 0) == 0) {
            kind = "error";
            line = line.substr(7);
        } else if (line.rfind("WARNING: ", 0) == 0) {
            kind = "warning";
            line = line.substr(9);
        } else {
            // The parser's own "name(5): error at column 24, HLSL parsing failed."
            const std::string marker = "): error at column ";
            const size_t m = line.find(marker);
            const size_t comma = m == std::string::npos ? m : line.find(", ", m);
            if (comma != std::string::npos)
                line = line.substr(0, m) + "," + line.substr(m + marker.size(), comma - m - marker.size()) +
                       "): error: " + line.substr(comma + 2);
            out += line + "\n";
            continue;
        }
        // "N compilation errors.  No code generated." and the like carry no place.
        std::string place = sourceName;
        std::string row = "1", column = "1";
        const std::string prefix = sourceName + ":";
        size_t p = std::string::npos;
        if (line.rfind(prefix, 0) == 0)
            p = prefix.size();
        else if (line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                 line.find(':') != std::string::npos)
            p = line.find(':') + 1;
        if (p == std::string::npos) {
            if (line.find("compilation errors") != std::string::npos ||
                line.find("compilation terminated") != std::string::npos)
                continue;
            out += place + "(1,1): " + kind + ": " + line + "\n";
            continue;
        }
        size_t q = p;
        while (q < line.size() && std::isdigit(static_cast<unsigned char>(line[q]))) ++q;
        row = line.substr(p, q - p);
        if (q < line.size() && line[q] == ':') {
            size_t r = q + 1;
            size_t s = r;
            while (s < line.size() && std::isdigit(static_cast<unsigned char>(line[s]))) ++s;
            if (s > r && s < line.size() && line[s] == ':') {
                column = line.substr(r, s - r);
                q = s;
            }
            ++q;
        }
        std::string message = line.substr(std::min(q, line.size()));
        while (!message.empty() && message.front() == ' ') message.erase(0, 1);
        if (message.find("compilation terminated") != std::string::npos) continue;
        if (row.empty()) row = "1";
        out += place + "(" + row + "," + column + "): " + kind + ": " + message + "\n";
    }
    return out;
}

// glslang knows no rasterizer-ordered types. They behave as their RW twins
// whose accesses the device orders (fragment-shader interlock, or llvmpipe's
// in-order tiles); the names are padded so that columns stay where they were.
bool replaceRasterizerOrdered(std::string& text)
{
    static const char* names[][2] = {{"RasterizerOrderedTexture2DArray", "RWTexture2DArray"},
                                     {"RasterizerOrderedTexture1DArray", "RWTexture1DArray"},
                                     {"RasterizerOrderedTexture2D", "RWTexture2D"},
                                     {"RasterizerOrderedTexture1D", "RWTexture1D"},
                                     {"RasterizerOrderedTexture3D", "RWTexture3D"},
                                     {"RasterizerOrderedStructuredBuffer", "RWStructuredBuffer"},
                                     {"RasterizerOrderedByteAddressBuffer", "RWByteAddressBuffer"},
                                     {"RasterizerOrderedBuffer", "RWBuffer"}};
    bool found = false;
    for (const auto& n : names) {
        const std::string from = n[0];
        std::string to = n[1];
        to.resize(from.size(), ' ');
        for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + from.size())) {
            const bool startsWord =
                p == 0 || !(std::isalnum(static_cast<unsigned char>(text[p - 1])) || text[p - 1] == '_');
            const size_t e = p + from.size();
            const bool endsWord =
                e >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_');
            if (!startsWord || !endsWord) continue;
            text.replace(p, from.size(), to);
            found = true;
        }
    }
    return found;
}

// The standard file include handler: a quoted or angled name is read relative
// to the folder of the file that includes it (the source name for the text
// itself), then as given.
class FileIncluder : public glslang::TShader::Includer {
public:
    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override
    {
        return open(headerName, includerName, depth);
    }
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override
    {
        return open(headerName, includerName, depth);
    }
    void releaseInclude(IncludeResult* result) override
    {
        if (!result) return;
        delete static_cast<std::string*>(result->userData);
        delete result;
    }

private:
    static std::string folderOf(const std::string& path)
    {
        const size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    IncludeResult* open(const char* headerName, const char* includerName, size_t depth)
    {
        if (!headerName || depth > 32) return nullptr;
        std::string name = headerName;
        for (char& c : name)
            if (c == '\\') c = '/';
        std::string folder = folderOf(includerName ? includerName : "");
        for (char& c : folder)
            if (c == '\\') c = '/';
        for (const std::string& path : {folder + name, name}) {
            std::ifstream file(path, std::ios::binary);
            if (!file) continue;
            auto* text = new std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            return new IncludeResult(path, text->data(), text->size(), text);
        }
        return nullptr;
    }
};

std::once_flag initialiseOnce;
std::mutex compileMutex;

}  // namespace

CompileOutput compileHlsl(const std::string& sourceName, std::string_view source, const char* entryPoint,
                          const char* profile, const std::vector<std::string>& defines)
{
    CompileOutput output;
    output.result = E_FAIL;
    const std::string prof = profile ? profile : "";
    ShaderStage stage;
    EShLanguage language;
    if (prof.rfind("vs_", 0) == 0) {
        stage = ShaderStage::vertex;
        language = EShLangVertex;
    } else if (prof.rfind("ps_", 0) == 0) {
        stage = ShaderStage::pixel;
        language = EShLangFragment;
    } else if (prof.rfind("cs_", 0) == 0) {
        stage = ShaderStage::compute;
        language = EShLangCompute;
    } else {
        output.errors = sourceName + "(1,1): error: unsupported target profile '" + prof + "'\n";
        return output;
    }
    std::call_once(initialiseOnce, [] { glslang::InitializeProcess(); });
    std::lock_guard lock(compileMutex);

    glslang::TShader shader(language);
    std::string text(source);
    const bool rasterizerOrdered = replaceRasterizerOrdered(text);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    const char* names[] = {sourceName.c_str()};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    // Kept outside the source so that its line numbers stay those of the file.
    std::string preamble;
    for (const auto& d : defines) {
        const auto eq = d.find('=');
        preamble += "#define " + (eq == std::string::npos ? d : d.substr(0, eq) + " " + d.substr(eq + 1)) + "\n";
    }
    if (!preamble.empty()) shader.setPreamble(preamble.c_str());
    const std::string entry = entryPoint ? entryPoint : "main";
    shader.setEntryPoint(entry.c_str());
    shader.setSourceEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setShiftBinding(glslang::EResTexture, textureBase);
    shader.setShiftBinding(glslang::EResSampler, samplerBase);
    shader.setShiftBinding(glslang::EResUbo, constantBase);
    shader.setShiftBinding(glslang::EResUav, uavBase);
    shader.setShiftBinding(glslang::EResImage, uavBase);
    shader.setShiftBinding(glslang::EResSsbo, uavBase);
    const auto messages =
        static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslOffsets);
    FileIncluder includer;
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, messages, includer);
    std::string log = shader.getInfoLog();
    glslang::TProgram program;
    bool linked = false;
    if (parsed) {
        program.addShader(&shader);
        linked = program.link(messages) && program.mapIO();
        log += program.getInfoLog();
    }
    const bool warned = log.find("WARNING:") != std::string::npos;
    if (!parsed || !linked || warned) {
        output.errors = rewriteMessages(log, sourceName);
        if (output.errors.empty()) output.errors = sourceName + "(1,1): error: compilation failed\n";
        return output;
    }
    std::vector<uint32_t> spirv;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &spvOptions);
    const std::string spvMessages = logger.getAllMessages();
    if (!spvMessages.empty()) {
        output.errors = rewriteMessages(spvMessages, sourceName);
        if (output.errors.empty()) output.errors = sourceName + "(1,1): error: " + spvMessages;
        return output;
    }

    ShaderCode code;
    code.stage = stage;
    code.rasterizerOrdered = rasterizerOrdered;
    const std::vector<RawInterface> raw = readInterface(spirv, source);
    for (const auto& r : raw) (r.input ? code.inputs : code.outputs).push_back(r.parameter);

    std::string toolErrors;
    auto consumer = [&toolErrors](spv_message_level_t level, const char*, const spv_position_t& position,
                                  const char* message) {
        if (level > SPV_MSG_WARNING) return;
        toolErrors += "(" + std::to_string(position.index) + "): " + message + "\n";
    };
    spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
    optimizer.SetMessageConsumer(consumer);
    optimizer.RegisterLegalizationPasses();
    optimizer.RegisterPerformancePasses();
    // Blocks carry the Direct3D packing here, which Vulkan's scalar layout admits.
    spvtools::ValidatorOptions validatorOptions;
    validatorOptions.SetScalarBlockLayout(true);
    spvtools::OptimizerOptions optimizerOptions;
    optimizerOptions.set_validator_options(validatorOptions);
    std::vector<uint32_t> optimized;
    if (!optimizer.Run(spirv.data(), spirv.size(), &optimized, optimizerOptions) || !toolErrors.empty()) {
        output.errors = sourceName + "(1,1): error: SPIR-V optimiser: " + toolErrors;
        return output;
    }
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    tools.SetMessageConsumer(consumer);
    if (!tools.Validate(optimized.data(), optimized.size(), validatorOptions) || !toolErrors.empty()) {
        output.errors = sourceName + "(1,1): error: SPIR-V validation: " + toolErrors;
        return output;
    }
    std::string error;
    if (!translate(optimized, stage, false, raw, code, code.glsl, error)) {
        output.errors = sourceName + "(1,1): error: " + error + "\n";
        return output;
    }
    if (stage == ShaderStage::pixel && code.glsl.find(targetReadName) != std::string::npos &&
        !targetReadText(code.glsl, code.glslTargetRead, error)) {
        output.errors = sourceName + "(1,1): error: " + error + "\n";
        return output;
    }
    if (stage == ShaderStage::pixel) {
        const bool secondTarget = std::any_of(
            code.outputs.begin(), code.outputs.end(),
            [](const SignatureParameter& p) { return upper(p.semanticName) == "SV_TARGET" && p.semanticIndex == 1; });
        if (secondTarget && !translate(optimized, stage, true, raw, code, code.glslDualSource, error)) {
            output.errors = sourceName + "(1,1): error: " + error + "\n";
            return output;
        }
    }
    output.code = code.serialize();
    output.result = S_OK;
    return output;
}

bool reflectShader(const void* code, size_t size, ShaderCode& reflection)
{
    return ShaderCode::deserialize(code, size, reflection);
}

}  // namespace Platform::Gpu
