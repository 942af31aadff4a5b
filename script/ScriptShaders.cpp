#include "script/ScriptShaders.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/ScriptEffect.h"
#include "media/Shader.h"
#include "platform/gpu/GpuLock.h"

namespace Script {

namespace {

struct ShaderMap {
    std::map<std::string, std::unique_ptr<Media::PixelShader>, std::less<>> pixel;
    std::map<std::string, std::unique_ptr<Media::ComputeShader>, std::less<>> compute;
    ~ShaderMap()
    {
        Platform::Gpu::GpuLock lock;
        pixel.clear();
        compute.clear();
    }
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Walks the blocks in text order; the first that fails ends the walk.
std::shared_ptr<ShaderMap> createShaderList(const Effect::ScriptEffect::CommonResource& common)
{
    auto map = std::make_shared<ShaderMap>();
    const std::string& text = common.script;
    // Include files resolve next to the script.
    const std::string base = System::String::wideToUtf8(common.folder) + "/" + System::String::wideToUtf8(common.name);
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find_first_of("\r\n", line);
        if (end == std::string::npos) end = text.size();
        const std::string_view head(text.data() + line, end - line);
        size_t next = end;
        for (const std::string_view word : {std::string_view("pixelshader"), std::string_view("computeshader")}) {
            if (!head.starts_with("--[[") || head.substr(4).substr(0, word.size()) != word) continue;
            const size_t colon = head.find(':');
            if (colon == std::string_view::npos) break;
            std::string_view name = word;
            const std::string_view after = head.substr(4 + word.size());
            if (!after.empty() && after.front() == '@') name = trimmed(after.substr(1, colon - 5 - word.size()));
            const size_t sourceStart = line + colon + 1;
            size_t close = text.find("]]", sourceStart);
            if (close == std::string::npos) close = text.size();
            next = std::min(text.size(), close + 2);
            const std::string source = text.substr(sourceStart, close - sourceStart);
            if (trimmed(source).find_first_not_of("\r\n") == std::string_view::npos || name.empty()) break;
            const std::string entry(name);
            const std::string sourceName = base + "." + entry;
            try {
                Platform::Gpu::GpuLock lock;
                if (word == "pixelshader") {
                    auto shader = std::make_unique<Media::PixelShader>();
                    shader->compile(sourceName.c_str(), source, entry.c_str());
                    map->pixel[entry] = std::move(shader);
                } else {
                    auto shader = std::make_unique<Media::ComputeShader>();
                    shader->compile(sourceName.c_str(), source, entry.c_str());
                    map->compute[entry] = std::move(shader);
                }
            } catch (const std::exception& e) {
                System::Log::warnW("Effect::ScriptEffect::CommonResource::createShaderList",
                                   L"script shader load faild [%s]\n%s", common.name,
                                   System::String::fromAnsi(e.what()));
                return map;
            }
            break;
        }
        line = next;
        while (line < text.size() && (text[line] == '\r' || text[line] == '\n')) ++line;
    }
    return map;
}

std::mutex& shaderMutex()
{
    static std::mutex m;
    return m;
}

// The map of the effect's common record, built once.
std::shared_ptr<ShaderMap> shadersOf(const Effect::ScriptEffect& effect)
{
    const auto& common = effect.getCommonResource();
    if (!common) return nullptr;
    // The GPU lock first: compiling needs it, and a thread that holds it
    // may be waiting here.
    Platform::Gpu::GpuLock gpu;
    std::lock_guard lock(shaderMutex());
    if (!common->shaders) common->shaders = createShaderList(*common);
    return std::static_pointer_cast<ShaderMap>(common->shaders);
}

}  // namespace

Media::PixelShader* findPixelShader(const Effect::ScriptEffect& effect, std::string_view name)
{
    const auto map = shadersOf(effect);
    if (!map) return nullptr;
    const auto it = map->pixel.find(name);
    return it == map->pixel.end() ? nullptr : it->second.get();
}

Media::ComputeShader* findComputeShader(const Effect::ScriptEffect& effect, std::string_view name)
{
    const auto map = shadersOf(effect);
    if (!map) return nullptr;
    const auto it = map->compute.find(name);
    return it == map->compute.end() ? nullptr : it->second.get();
}

}  // namespace Script
