// Hand-over costs on the render path: object tasks through a worker queue
// (bounded as "RenderObjectWorkerVideo" is) and frame notices from a worker
// to the UI thread as event commands.
#include <benchmark/benchmark.h>

#include <atomic>

#include "core/EventService.h"
#include "core/WorkerThread.h"
#include "platform/ui/MessageLoop.h"

namespace Render {
enum class RenderTaskType : int32_t { Preview = 1 };
}

static void BM_WorkerPostAndFlush(benchmark::State& state)
{
    Worker::WorkerThread worker("RenderObjectWorkerVideo");
    const auto bound = static_cast<int32_t>(state.range(1));
    worker.semaphore().setMax(bound);
    std::atomic<int64_t> ran{0};
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i)
            worker.post(0, [&] { ran.fetch_add(1, std::memory_order_relaxed); });
        worker.flush();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorkerPostAndFlush)->Args({64, 0})->Args({64, 8})->UseRealTime();

static void BM_EventCommandsToUiThread(benchmark::State& state)
{
    Event::EventService events;
    events.createCommandWindow();
    const auto count = static_cast<int32_t>(state.range(0));
    int owner = 0;
    events.videoRendered.add(&owner, [&](Render::RenderTaskType&, int32_t& frame) {
        if (frame == count - 1) Platform::Ui::postQuitMessage(0);
    });
    Worker::WorkerThread worker("RenderVideoWorker");
    for (auto _ : state) {
        worker.post(1, [count] {
            for (int32_t i = 0; i < count; ++i) Event::postEventCommand(Event::EventCommandType::VideoRendered, i);
        });
        Platform::Ui::runMessageLoop();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EventCommandsToUiThread)->Arg(64)->UseRealTime();

BENCHMARK_MAIN();
