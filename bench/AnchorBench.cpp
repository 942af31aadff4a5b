// Collecting the anchors of a focus object with 10 sections (its area, the
// edit handles, 11 key points and the 321 samples of its motion path with
// the 9 exact mid points and the dots) on a 1080p preview frame, against a
// plain loop in the same run that evaluates the same numbers at the same
// times through the same matrices into a reserved array: target 2x. Also the
// allocations of one collection into a list grown once: target 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/MovementDirectory.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "render/AnchorList.h"
#include "tests/effect/EffectTestSupport.h"
#include "tests/render/AnchorTestEffects.h"
#include "tests/render/TestEffects.h"

namespace {

using Clock = std::chrono::steady_clock;
using Platform::Math::Matrix4;
using Platform::Math::Vector4;

constexpr int32_t objectWidth = 480, objectHeight = 360;

std::wstring defaultsFile(const char* name)
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/" + name);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Setup {
    Setup()
    {
        systemConfig.loadFile(defaultsFile("system.conf"));
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        target = std::make_unique<Media::RenderBuffer>(10);
        target->width = 1920;
        target->height = 1080;
        scene.width = 1920;
        scene.height = 1080;
        object = std::make_shared<Edit::Object>(0, 0, 299);
        for (int32_t k = 1; k < 10; ++k) object->midPoints.push_back(30 * k);
        output = std::make_shared<RenderTest::MoveOutput>();
        object->effects = {std::make_shared<RenderTest::TestEffect>(L"源", 1, 1, "", nullptr), output};
        Effect::MovementBase& linear = Effect::MovementDirectory::find(L"直線移動");
        for (Effect::EffectItemNumber* n : {&output->x, &output->y}) {
            n->setMovement(linear);
            n->resizeValues(11);
            for (int32_t k = 0; k <= 10; ++k) n->setValue((k % 3) * 200.0 - 200.0 + (n == &output->y ? 37 : 0), k);
        }
        scene.focusObject = object;
        Effect::AnchorEffectBase::setSettingPanel({[this](int32_t& section) {
                                                       section = 1;
                                                       return object;
                                                   },
                                                   {}});
    }
    ~Setup() { Effect::AnchorEffectBase::setSettingPanel({}); }

    Render::ObjectContext context(Anchor::AnchorList& list) const
    {
        Render::ObjectContext ctx;
        ctx.scene = const_cast<Edit::Scene*>(&scene);
        ctx.frame = 45;
        ctx.time = 45;
        ctx.setObject(object);
        ctx.view.target = target.get();
        ctx.anchors = &list;
        return ctx;
    }

    EffectTest::BuiltinMovements movements;
    System::IniFile mainSettings, systemConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Media::RenderBuffer> target;
    Edit::Scene scene{0, 0};
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<RenderTest::MoveOutput> output;
};

// The positions the collection projects, evaluated directly: the view of
// the object at a time through its world and view matrices.
struct Reference {
    const Setup& s;
    std::vector<Vector4> out;

    explicit Reference(const Setup& setup) : s(setup) { out.reserve(4096); }

    Matrix4 matrixAt(double time, Effect::ValueContext& v, Render::OutputView& view) const
    {
        v.frame = static_cast<int32_t>(time);
        v.time = time;
        v.sectionTime = Render::computeSectionTime(*s.object, v.frame, time);
        view = Render::OutputView{};
        view.target = s.target.get();
        view.x = static_cast<float>(s.output->x.getValue(v));
        view.y = static_cast<float>(s.output->y.getValue(v));
        view.z = static_cast<float>(s.output->z.getValue(v));
        const auto f = static_cast<float>(s.output->zoom.getValue(v) * 0.01);
        view.sx *= f;
        view.sy *= f;
        view.sz *= f;
        return view.getWorldMatrix() * view.getViewMatrix();
    }

    void corners(const Matrix4& m)
    {
        const float w = objectWidth / 2.0f, h = objectHeight / 2.0f;
        for (const Vector4& c :
             {Vector4{-w, h, 0, 1}, Vector4{-w, -h, 0, 1}, Vector4{w, -h, 0, 1}, Vector4{w, h, 0, 1}})
            out.push_back(Platform::Math::transform(c, m));
    }

    void run()
    {
        out.clear();
        Effect::ValueContext v;
        v.object.start = s.object->start;
        v.object.end = s.object->end;
        v.object.midPoints = s.object->midPoints;
        Render::OutputView view;
        // The area, the handles' edges and the centre at the frame.
        const Matrix4 m = matrixAt(45, v, view);
        corners(m);
        corners(m);
        out.push_back(Platform::Math::transform({0, 0, 0, 1}, m));
        // Every key point.
        for (int32_t k = 0; k <= 10; ++k) corners(matrixAt(s.object->keyFrame(k), v, view));
        // The path: 321 samples and the 9 mid points.
        const double step = (s.object->end - s.object->start) / 320.0;
        size_t next = 0;
        for (int32_t i = 0; i <= 320; ++i) {
            const double t = step * i;
            out.push_back(Platform::Math::transform({0, 0, 0, 1}, matrixAt(t, v, view)));
            while (next < s.object->midPoints.size() && t >= s.object->midPoints[next])
                out.push_back(Platform::Math::transform({0, 0, 0, 1}, matrixAt(s.object->midPoints[next++], v, view)));
        }
        benchmark::DoNotOptimize(out.data());
    }
};

void BM_FocusObjectAnchors(benchmark::State& state)
{
    Setup setup;
    Reference reference(setup);
    Anchor::AnchorList list;
    Render::ObjectContext ctx = setup.context(list);
    // Grown once.
    for (int i = 0; i < 3; ++i) {
        list.clear();
        setup.output->collectAnchor(ctx, objectWidth, objectHeight);
    }
    const size_t items = list.size();
    constexpr int rounds = 200;
    double collectMs = 0, referenceMs = 0;
    uint64_t allocations = 0, collections = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) reference.run();
        referenceMs += msSince(start);
        const uint64_t before = Bench::allocationCount();
        start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            list.clear();
            setup.output->collectAnchor(ctx, objectWidth, objectHeight);
        }
        collectMs += msSince(start);
        allocations += Bench::allocationCount() - before;
        collections += rounds;
    }
    state.counters["ratio"] = collectMs / referenceMs;
    state.counters["target"] = 2.0;
    state.counters["items"] = static_cast<double>(items);
    // Allocations per collection, read as a ratio by the bench table.
    state.counters["allocations_ratio"] = static_cast<double>(allocations) / static_cast<double>(collections);
    state.counters["allocations_target"] = 0;
    state.counters["us_per_collection"] = collectMs * 1000.0 / static_cast<double>(collections);
}
BENCHMARK(BM_FocusObjectAnchors)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
