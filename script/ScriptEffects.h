#pragma once
// The script effect classes with their render work: custom objects,
// animation effects, camera scripts and scripted scene changes. Each render
// call is one script run on the engine its script chose; until the script
// engines exist (or when a run fails) the call logs the failure and passes
// its input on, and a source gives no image.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptEffect.h"
#include "render/OutputShaderEffect.h"
#include "render/PreInputBuffer.h"

namespace Effect {

class ScriptInput : public ScriptEffect {
public:
    explicit ScriptInput(const std::wstring& name);
    bool command(NotifyParam& param) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;
};

class ScriptFilter : public ScriptEffect {
public:
    explicit ScriptFilter(const std::wstring& name);
    bool command(NotifyParam& param) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    std::shared_ptr<EffectBase> create() override;
};

// Run by its camera's opening call, before the camera makes its matrices.
class CameraScript : public ScriptEffect {
public:
    explicit CameraScript(const std::wstring& name);
    bool command(NotifyParam& param) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;
};

// Its drawing part is what the script's obj.draw and obj.drawpoly draw through.
class SceneChangeScript : public ScriptEffect, public OutputShaderEffect {
public:
    explicit SceneChangeScript(const std::wstring& name);
    bool command(NotifyParam& param) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) override;
    // The before picture, as the scene change renders it: the layers above
    // at the frame before the object starts.
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void controlVideo(Render::ObjectContext& ctx) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    std::shared_ptr<EffectBase> create() override;
};

// "スクリプト制御": the script typed into the object itself, run on a
// private state with only the base, table, string and math libraries.
class ScriptEdit : public BuiltinEffect {
public:
    static constexpr const char* typeName = "Effect::ScriptEdit";
    ScriptEdit();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    std::shared_ptr<EffectBase> create() override;
    bool staysInItsObject() const override { return false; }

private:
    EffectItemText* script_ = nullptr;
};

}  // namespace Effect

namespace Script {

// A drag of one of a script's anchors (dimensions 2 or 3): "track" moves the
// number parameters track0..track2 at the section (a missing one is
// skipped); any other target names a Lua-table parameter whose point of
// that index moves, written back with two decimals and no locale. False
// when nothing could be moved.
struct AnchorDrag {
    std::string target;
    int32_t dimensions = 2;
    int32_t points = 1;
    int32_t index = 0;
    double delta[3] = {0, 0, 0};
    int32_t sectionKey = 0;
    int32_t midPointCount = 0;
};
bool dragScriptAnchor(Effect::ScriptEffect& effect, const AnchorDrag& drag);
// A drag step of an anchor of the script's obj.setanchor: the point moved
// through the anchor's matrix by the gesture so far, the change since the
// last step written back. Only drags (code 1) are handled.
bool scriptAnchorEvent(Effect::ScriptEffect& effect, Anchor::AnchorEvent& event);

// Appends the numbers of a Lua-table parameter's text ("1,2.5,-3"), at most
// count of them; reading stops at the first field that is not a number.
void readTableNumbers(std::wstring_view text, size_t count, std::vector<double>& out);

// The built-in classes whose work is a script run, by class name.
Effect::BuiltinConstructorTable builtinConstructors();

// Shows the file information of a dropped-file parameter at the cursor
// (command 100); the window service installs it.
using FileTooltipHook = std::function<void(const std::wstring& path)>;
void setFileTooltipHook(FileTooltipHook hook);

// The file drop of script effects: the first file parameter takes it.
bool scriptFileCommand(Effect::ScriptEffect& effect, Effect::EffectBase::NotifyParam& param);
bool scriptFileDropSupported(const Effect::ScriptEffect& effect);

// A scripted scene change's progress: (frame - start + 1) / (end - start + 1), in 0..1.
float sceneChangeProgress(const Render::ObjectContext& ctx);

// The constructor table by class name that the application installs.
Effect::ScriptEffect::ConstructorTable scriptEffectConstructors();

}  // namespace Script
