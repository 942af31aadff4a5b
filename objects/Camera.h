#pragma once
// The camera control ("カメラ制御"), which turns the layers below it into a
// 3D scene seen through a perspective camera, and the camera filters that
// light it ("並行光源", "環境光"), make it glow ("ライトブルーム") or set how
// its objects are drawn ("材質設定", "カメラ制御オプション").
#include <cstdint>
#include <functional>
#include <memory>

#include "edit/CameraView.h"
#include "effect/BuiltinEffects.h"
#include "media/Shader.h"
#include "render/AnchorEffect.h"
#include "render/ControlState.h"
#include "render/ObjectContext.h"
#include "render/OutputShaderEffect.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemCheck;
class EffectItemColor;
class EffectItemInteger;
class EffectItemLayerObject;
class EffectItemNumber;
class EffectItemSelect;

// The guide program, shared by all instances.
struct CameraControlResource {
    Media::PixelShader guide;
    std::shared_ptr<Platform::Gpu::Buffer> constants;
    CameraControlResource();
};

class CameraControlEffect final : public SharedResourceEffect<CameraControlResource, ItemOnly::CameraControl>,
                                  public OutputShaderEffect,
                                  public MoveEffect,
                                  public Render::CameraControlState {
public:
    CameraControlEffect();

    // Without a camera in the context the opening call (camera, lights,
    // matrices), with one the closing call (lighting, guides, the
    // transparency layer, the camera filters' post effects).
    void controlVideo(Render::ObjectContext& ctx) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    std::shared_ptr<EffectBase> create() override;

    // The point looked at (w = 1): relative to the camera when the target
    // layer is fixed at the camera's own layer, else the target layer's
    // object's position; the target offsets added either way.
    void getTarget(Render::ObjectContext& ctx, float (&out)[4]);
    // Whether the target is relative at the context's time.
    bool isTargetRelative(const Render::ObjectContext& ctx) const;

    // A guide line of a width in pixels from one point to another through
    // the matrix, cut at the near plane, with the guide program.
    void drawLine(Media::RenderBuffer& frame, const float (&from)[3], const float (&to)[3], const Matrix4& matrix,
                  const float (&colour)[4], float width);
    // A camera drag (event code 4): orbit, pan or dolly.
    void orbitCamera(Anchor::AnchorEvent& event);

private:
    void setup(Render::ObjectContext& ctx);
    void finish(Render::ObjectContext& ctx);
    void drawGuides(Render::ObjectContext& ctx, Media::RenderBuffer& frame);
    // The camera in use: the effect camera, or the scene's display camera in free view.
    const CameraView& chosenCamera(const Render::ObjectContext& ctx) const;
    bool keyEditable(const Render::ObjectContext& ctx) const;

    EffectItemNumber *x_, *y_, *z_, *targetX_, *targetY_, *targetZ_, *roll_, *fieldOfView_;
    EffectItemNumberGroup *group_, *group2_;
    EffectItemLayerObject* targetLayer_;
    // The camera filters' objects, one list reused by every call.
    Render::TargetList cameraTargets_ = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>();
};

// Shows the not-allowed cursor while a refused camera drag goes on; the
// window framework installs it.
void setCameraRefusedCursor(std::function<void()> hook);

// "並行光源(カメラ制御)": a parallel light, casting shadows when asked.
class CameraLightEffect final : public ItemOnly::CameraLight {
public:
    CameraLightEffect();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    bool command(NotifyParam& param) override;
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber *latitude_, *longitude_, *tilt_, *brightness_;
    EffectItemColor* colour_;
    EffectItemCheck* shadow_;
    EffectItemInteger* shadowRange_;
};

// "環境光(カメラ制御)".
class CameraLightAmbientEffect final : public ItemOnly::CameraLightAmbient {
public:
    CameraLightAmbientEffect();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber* brightness_;
    EffectItemColor* colour_;
};

struct CameraLightBloomResource {
    Media::PixelShader horizontal, vertical;
    std::shared_ptr<Platform::Gpu::Buffer> constants;
    CameraLightBloomResource();
};

// "ライトブルーム(カメラ制御)": the over-bright parts of the lit frame
// blurred at four widths and added back.
class CameraLightBloomEffect final : public SharedResourceEffect<CameraLightBloomResource, ItemOnly::CameraLightBloom>,
                                     public OutputShaderEffect {
public:
    CameraLightBloomEffect();
    void controlVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;

    // The blurs' radii for a diffusion r: r/16 twice, then r/8, r/4, r/2.
    static void radii(int32_t r, int32_t (&out)[5]);

private:
    EffectItemNumber *strength_, *diffusion_;
};

// "材質設定(カメラ制御)": the object's gloss.
class MaterialSettingEffect final : public ItemOnly::MaterialSetting {
public:
    MaterialSettingEffect();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber* gloss_;
};

// "カメラ制御オプション": facing the camera, hiding back faces.
class CameraOptionEffect final : public ItemOnly::CameraOption {
public:
    CameraOptionEffect();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemSelect* facing_;
    EffectItemCheck* hideBackFace_;
};

}  // namespace Effect
