#include "platform/gpu/ShaderCode.h"

#include <cstring>

namespace Platform::Gpu {

namespace {

constexpr uint32_t magic = 0x43534754;  // "TGSC"
constexpr uint32_t version = 3;

class Writer {
public:
    void u32(uint32_t v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
    }
    void str(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> out;
};

class Reader {
public:
    Reader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), end_(p_ + size) {}
    bool u32(uint32_t& v)
    {
        if (end_ - p_ < 4) return fail();
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return true;
    }
    bool str(std::string& s)
    {
        uint32_t n = 0;
        if (!u32(n) || static_cast<size_t>(end_ - p_) < n) return fail();
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }
    // A count that cannot exceed what is left: guards the vector sizes.
    bool count(uint32_t& n) { return u32(n) && n <= static_cast<size_t>(end_ - p_) ? true : fail(); }
    bool ok() const { return ok_; }
    bool atEnd() const { return p_ == end_; }

private:
    bool fail()
    {
        ok_ = false;
        return false;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

void writeSignature(Writer& w, const std::vector<SignatureParameter>& list)
{
    w.u32(static_cast<uint32_t>(list.size()));
    for (const auto& p : list) {
        w.str(p.semanticName);
        w.u32(p.semanticIndex);
        w.u32(p.location);
        w.u32(static_cast<uint32_t>(p.componentType));
        w.u32(p.mask | (p.systemValue ? 0x100u : 0));
    }
}

bool readSignature(Reader& r, std::vector<SignatureParameter>& list)
{
    uint32_t n = 0;
    if (!r.count(n)) return false;
    list.resize(n);
    for (auto& p : list) {
        uint32_t type = 0, mask = 0;
        if (!r.str(p.semanticName) || !r.u32(p.semanticIndex) || !r.u32(p.location) || !r.u32(type) || !r.u32(mask))
            return false;
        if (type > 3) return false;
        p.componentType = static_cast<ComponentType>(type);
        p.mask = static_cast<uint8_t>(mask & 0xff);
        p.systemValue = (mask & 0x100) != 0;
    }
    return true;
}

void writeSlots(Writer& w, const std::vector<ResourceSlot>& list)
{
    w.u32(static_cast<uint32_t>(list.size()));
    for (const auto& s : list) {
        w.str(s.name);
        w.u32(s.slot);
    }
}

bool readSlots(Reader& r, std::vector<ResourceSlot>& list)
{
    uint32_t n = 0;
    if (!r.count(n)) return false;
    list.resize(n);
    for (auto& s : list)
        if (!r.str(s.name) || !r.u32(s.slot)) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> ShaderCode::serialize() const
{
    Writer w;
    w.u32(magic);
    w.u32(version);
    w.u32(static_cast<uint32_t>(stage));
    w.str(glsl);
    w.str(glslDualSource);
    w.str(glslTargetRead);
    for (uint32_t t : threadGroup) w.u32(t);
    w.u32(rasterizerOrdered ? 1 : 0);
    writeSignature(w, inputs);
    writeSignature(w, outputs);
    w.u32(static_cast<uint32_t>(constantBuffers.size()));
    for (const auto& cb : constantBuffers) {
        w.str(cb.name);
        w.u32(cb.slot);
        w.u32(cb.size);
        w.u32(cb.glSize);
        w.u32(cb.identity ? 1 : 0);
        w.u32(static_cast<uint32_t>(cb.copies.size()));
        for (const auto& c : cb.copies) {
            w.u32(c.source);
            w.u32(c.target);
            w.u32(c.size);
        }
    }
    writeSlots(w, textures);
    writeSlots(w, samplers);
    writeSlots(w, unorderedAccess);
    w.u32(static_cast<uint32_t>(units.size()));
    for (const auto& u : units) {
        w.u32(u.textureSlot);
        w.u32(static_cast<uint32_t>(u.samplerSlot));
    }
    return std::move(w.out);
}

bool ShaderCode::deserialize(const void* data, size_t size, ShaderCode& code)
{
    if (!data) return false;
    Reader r(data, size);
    uint32_t m = 0, v = 0, stage = 0;
    if (!r.u32(m) || m != magic || !r.u32(v) || v != version || !r.u32(stage) || stage > 2) return false;
    ShaderCode c;
    c.stage = static_cast<ShaderStage>(stage);
    if (!r.str(c.glsl) || !r.str(c.glslDualSource) || !r.str(c.glslTargetRead)) return false;
    for (uint32_t& t : c.threadGroup)
        if (!r.u32(t)) return false;
    uint32_t flags = 0;
    if (!r.u32(flags)) return false;
    c.rasterizerOrdered = (flags & 1) != 0;
    if (!readSignature(r, c.inputs) || !readSignature(r, c.outputs)) return false;
    uint32_t n = 0;
    if (!r.count(n)) return false;
    c.constantBuffers.resize(n);
    for (auto& cb : c.constantBuffers) {
        uint32_t identity = 0, copies = 0;
        if (!r.str(cb.name) || !r.u32(cb.slot) || !r.u32(cb.size) || !r.u32(cb.glSize) || !r.u32(identity) ||
            !r.count(copies))
            return false;
        cb.identity = identity != 0;
        cb.copies.resize(copies);
        for (auto& cp : cb.copies) {
            if (!r.u32(cp.source) || !r.u32(cp.target) || !r.u32(cp.size)) return false;
            if (cp.target + static_cast<uint64_t>(cp.size) > cb.glSize) return false;
        }
    }
    if (!readSlots(r, c.textures) || !readSlots(r, c.samplers) || !readSlots(r, c.unorderedAccess)) return false;
    if (!r.count(n)) return false;
    c.units.resize(n);
    for (auto& u : c.units) {
        uint32_t s = 0;
        if (!r.u32(u.textureSlot) || !r.u32(s)) return false;
        u.samplerSlot = static_cast<int32_t>(s);
    }
    if (!r.ok() || !r.atEnd() || c.glsl.empty()) return false;
    code = std::move(c);
    return true;
}

}  // namespace Platform::Gpu
