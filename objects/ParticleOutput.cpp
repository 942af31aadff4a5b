#include "objects/ParticleOutput.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovementDirectory.h"
#include "filters/NoiseMixer.h"
#include "media/ResourceBuffer.h"
#include "media/resource/VertexList.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace Effect {

namespace {

using Platform::Math::Matrix4;

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item)
        throw System::makeNoteException("Effect::ParticleOutput", "item not found.", System::String::toAnsi(name));
    return item;
}

constexpr double degree = 0.017453292519943295;

// A number read at emission frames: once per frame when it cannot move.
struct Value {
    const EffectItemNumber* item = nullptr;
    bool constant = false;
    double value = 0;

    void prepare(const EffectItemNumber* number, const ValueContext& v, double start)
    {
        item = number;
        constant = number->movement == MovementDirectory::noMovePointer() && v.object.midPoints.empty();
        if (constant) value = number->getValueAtTime(v, start);
    }
    double at(const ValueContext& v, double frame) const { return constant ? value : item->getValueAtTime(v, frame); }
};

void normalise(float (&v)[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0)) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    v[0] /= length, v[1] /= length, v[2] /= length;
}

bool isZero(const float (&v)[3])
{
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

}  // namespace

struct ParticleOutputEffect::Frame {
    ValueContext values;
    Value x, y, z, speed, acceleration, direction, spread, transparency, transparencySpeed, zoom, zoomSpeed, rotation,
        rotationSpeed, gravity, lifetime;
    int32_t start = 0, end = 0;
    bool randomPoint = false, directionByMove = false, rotationByMove = false, random3D = false;
    const Media::VertexList* source = nullptr;
};

ParticleOutputEffect::ParticleOutputEffect()
    : MoveEffect(static_cast<EffectBase&>(*this)),
      x_(itemOf<EffectItemNumber>(*this, L"X")),
      y_(itemOf<EffectItemNumber>(*this, L"Y")),
      z_(itemOf<EffectItemNumber>(*this, L"Z")),
      frequency_(itemOf<EffectItemNumber>(*this, L"出力頻度")),
      speed_(itemOf<EffectItemNumber>(*this, L"出力速度")),
      acceleration_(itemOf<EffectItemNumber>(*this, L"加速度")),
      direction_(itemOf<EffectItemNumber>(*this, L"出力方向")),
      spread_(itemOf<EffectItemNumber>(*this, L"拡散角度")),
      transparency_(itemOf<EffectItemNumber>(*this, L"透過率")),
      transparencySpeed_(itemOf<EffectItemNumber>(*this, L"透過速度")),
      zoom_(itemOf<EffectItemNumber>(*this, L"拡大率")),
      zoomSpeed_(itemOf<EffectItemNumber>(*this, L"拡大速度")),
      rotation_(itemOf<EffectItemNumber>(*this, L"回転角")),
      rotationSpeed_(itemOf<EffectItemNumber>(*this, L"回転速度")),
      gravity_(itemOf<EffectItemNumber>(*this, L"重力")),
      lifetime_(itemOf<EffectItemNumber>(*this, L"生存時間")),
      randomPoint_(itemOf<EffectItemCheck>(*this, L"移動範囲の座標からランダムに出力")),
      directionByMove_(itemOf<EffectItemCheck>(*this, L"出力方向の基準を移動方向にする")),
      rotationByMove_(itemOf<EffectItemCheck>(*this, L"回転角の基準を移動方向にする")),
      random3D_(itemOf<EffectItemCheck>(*this, L"3Dランダム回転")),
      blend_(itemOf<EffectItemSelect>(*this, L"合成モード"))
{
    anchorGroup = itemOf<EffectItemNumberGroup>(*this, L"Group");
}

uint64_t ParticleOutputEffect::initialState(int32_t layer, int32_t start, int64_t index)
{
    // The layer times 65536 as a 32-bit value, widened with its sign.
    const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(layer) * 65536u);
    const int64_t seed = static_cast<int64_t>(shifted) ^ static_cast<int64_t>(start);
    return Filters::NoiseMixer::seed(seed, index);
}

uint64_t ParticleOutputEffect::nextState(uint64_t state)
{
    return Filters::NoiseMixer::next(state);
}

float ParticleOutputEffect::randomValue(uint64_t state)
{
    return Filters::NoiseMixer::unit(state);
}

Matrix4 ParticleOutputEffect::rotationAbout(const float (&n)[3], float angle)
{
    const float s = std::sin(angle), c = std::cos(angle), k = 1 - c;
    return Matrix4::rows({n[0] * n[0] * k + c, n[0] * n[1] * k + n[2] * s, n[0] * n[2] * k - n[1] * s, 0,  //
                          n[0] * n[1] * k - n[2] * s, n[1] * n[1] * k + c, n[1] * n[2] * k + n[0] * s, 0,  //
                          n[0] * n[2] * k + n[1] * s, n[1] * n[2] * k - n[0] * s, n[2] * n[2] * k + c, 0,  //
                          0, 0, 0, 1});
}

void ParticleOutputEffect::outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    ctx.fixedSize = true;
    if (!ctx.object || !ctx.scene || !ctx.view.target) return;
    Frame f;
    f.values = ctx.valueContext();
    const double frequency = frequency_->getValue(f.values);
    if (!(frequency > 0)) return;
    const double period = 1 / frequency;
    const double rate = ctx.scene->videoRate, scale = ctx.scene->videoScale;
    if (!(rate > 0) || !(scale > 0)) return;

    // The source geometry: the context's, or one quad of the image.
    std::shared_ptr<Media::VertexList> output;
    if (ctx.customGeometry) {
        f.source = ctx.customGeometry.get();
        output = ctx.customGeometry->createNew();
    } else {
        if (!quad_) quad_ = std::make_shared<Media::VertexListQuadPosUv>();
        const float w = static_cast<float>(image.width) / 2, h = static_cast<float>(image.height) / 2;
        quad_->vertices = {
            {-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
        f.source = quad_.get();
        // The list of the last frame, once nothing draws from it any more.
        if (!particles_ || particles_.use_count() > 1) particles_ = std::make_shared<Media::VertexListQuadPosUv>();
        particles_->vertices.clear();
        output = particles_;
    }
    ctx.customGeometry = output;

    f.start = ctx.object->start;
    f.end = ctx.object->end;
    const double start = f.start;
    f.x.prepare(x_, f.values, start);
    f.y.prepare(y_, f.values, start);
    f.z.prepare(z_, f.values, start);
    f.speed.prepare(speed_, f.values, start);
    f.acceleration.prepare(acceleration_, f.values, start);
    f.direction.prepare(direction_, f.values, start);
    f.spread.prepare(spread_, f.values, start);
    f.transparency.prepare(transparency_, f.values, start);
    f.transparencySpeed.prepare(transparencySpeed_, f.values, start);
    f.zoom.prepare(zoom_, f.values, start);
    f.zoomSpeed.prepare(zoomSpeed_, f.values, start);
    f.rotation.prepare(rotation_, f.values, start);
    f.rotationSpeed.prepare(rotationSpeed_, f.values, start);
    f.gravity.prepare(gravity_, f.values, start);
    f.lifetime.prepare(lifetime_, f.values, start);
    f.randomPoint = randomPoint_->value;
    f.directionByMove = directionByMove_->value;
    f.rotationByMove = rotationByMove_->value;
    f.random3D = random3D_->value;

    // Newest first: particle k was emitted e seconds ago.
    const double t = (ctx.time - start) * scale / rate;
    const double n = t * frequency;
    const double whole = std::floor(n);
    if (whole >= 0 && whole < 9.0e18) {
        const auto k = static_cast<int64_t>(whole);
        const double e = (n - whole) * period;
        for (int64_t j = 0; j < particleLimit && k - j >= 0; ++j) {
            const int64_t i = k - j;
            buildParticle(ctx, f, i, static_cast<double>(j) * period + e,
                          static_cast<double>(i) * period * rate / scale + start);
        }
    }
    if (output->isEmpty()) return;

    // The particles carry the emitter's position; the view adds it back.
    const auto dx = static_cast<float>(x_->getValue(f.values)), dy = static_cast<float>(y_->getValue(f.values)),
               dz = static_cast<float>(z_->getValue(f.values));
    ctx.view.x -= dx;
    ctx.view.y -= dy;
    ctx.view.z -= dz;
    drawObject(ctx, *ctx.view.target, image);
    ctx.view.x += dx;
    ctx.view.y += dy;
    ctx.view.z += dz;
}

void ParticleOutputEffect::buildParticle(Render::ObjectContext& ctx, const Frame& f, int64_t i, double a, double te)
{
    const ValueContext& v = f.values;
    const double lifetime = f.lifetime.at(v, te);
    if (lifetime > 0 && a > lifetime) return;
    const uint64_t u = initialState(v.layer, f.start, i);
    const double zoom = f.zoom.at(v, te) + f.zoomSpeed.at(v, te) * a;
    if (zoom <= 0) return;
    const double transparency = f.transparency.at(v, te) + f.transparencySpeed.at(v, te) * a;
    if (transparency >= 100) return;
    const auto alpha = static_cast<float>(std::clamp(1 - transparency * 0.01, 0.0, 1.0));
    const double distance = f.speed.at(v, te) * a + f.acceleration.at(v, te) * 0.5 * a * a;
    const double fall = f.gravity.at(v, te) * 0.5 * a * a;

    const uint64_t u1 = nextState(u);
    const double phi = (f.direction.at(v, te) + f.spread.at(v, te) * (randomValue(u1) - 0.5)) * degree;
    const double rho = f.rotation.at(v, te) + f.rotationSpeed.at(v, te) * 360 * a;

    uint64_t state = u1;
    double tp = te;
    if (f.randomPoint) {
        state = nextState(u1);
        tp = static_cast<float>(static_cast<float>(f.end - f.start) * randomValue(state) + static_cast<float>(f.start));
    }
    const float p[3] = {static_cast<float>(f.x.at(v, tp)), static_cast<float>(f.y.at(v, tp)),
                        static_cast<float>(f.z.at(v, tp))};
    float m[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    if (f.directionByMove || f.rotationByMove) {
        m[0] = p[0] - static_cast<float>(f.x.at(v, tp + 1));
        m[1] = p[1] - static_cast<float>(f.y.at(v, tp + 1));
        m[2] = p[2] - static_cast<float>(f.z.at(v, tp + 1));
        normalise(m);
        // m x (0, 1, 0)
        q[0] = -m[2];
        q[1] = 0;
        q[2] = m[0];
        normalise(q);
    }

    const auto s = static_cast<float>(zoom * 0.01);
    Matrix4 matrix = Matrix4::scaling(s, s, s);
    if (!f.random3D) {
        matrix = matrix * Matrix4::rotationZ(static_cast<float>(rho) * Platform::Math::degreeToRadian);
    } else {
        const uint64_t k1 = nextState(state), k2 = nextState(k1), k3 = nextState(k2), k4 = nextState(k3);
        const float w = 2 * randomValue(k3) - 1;
        const float h = std::sqrt(std::max(1 - w * w, 0.0f));
        const float theta = (2 * randomValue(k4) - 1) * 3.1415927f;
        float axis[3] = {h * std::cos(theta), h * std::sin(theta), w};
        normalise(axis);
        const double angle = randomValue(k2) * f.rotationSpeed.at(v, te) * 360 * a + randomValue(k1) * 360.0;
        if (!isZero(axis))
            matrix = matrix * rotationAbout(axis, static_cast<float>(angle) * Platform::Math::degreeToRadian);
    }
    if (f.rotationByMove && !isZero(q)) matrix = matrix * rotationAbout(q, -std::acos(std::clamp(m[1], -1.0f, 1.0f)));
    if (f.directionByMove) {
        const auto d = static_cast<float>(distance);
        matrix = matrix * Matrix4::translation(d * m[0], d * m[1], d * m[2]);
        if (!isZero(q)) matrix = matrix * rotationAbout(q, static_cast<float>(q[2] < 0 ? -phi : phi));
        matrix = matrix * Matrix4::translation(p[0], p[1] + static_cast<float>(fall), p[2]);
    } else {
        matrix = matrix * Matrix4::translation(static_cast<float>(p[0] - std::sin(phi) * distance),
                                               static_cast<float>(p[1] + fall + std::cos(phi) * distance), p[2]);
    }
    const float(&rows)[16] = reinterpret_cast<const float(&)[16]>(matrix.m);
    ctx.customGeometry->appendTransformed(*f.source, rows, alpha);
}

void ParticleOutputEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    const ValueContext v = ctx.valueContext();
    view.x += static_cast<float>(x_->getValue(v));
    view.y += static_cast<float>(y_->getValue(v));
    view.z += static_cast<float>(z_->getValue(v));
    if (blend_->value != 0) view.blend = clampBlend(blend_->value);
    // Below full opacity: sorted among the translucent objects under a camera.
    if (transparency_->getValue(v) > 0) view.alpha *= 0.999999f;
}

void ParticleOutputEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveEffect::collectAnchor(ctx, width, height);
}

bool ParticleOutputEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveEffect::anchorEvent(event);
}

std::shared_ptr<EffectBase> ParticleOutputEffect::create()
{
    return std::make_shared<ParticleOutputEffect>();
}

}  // namespace Effect
