#pragma once
// The preview panel in the headless main window over the edit and undo
// services and the GPU device its frame images need, fed by a test worker
// that makes RGBA frames on its own thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/resource/PreviewFrameImage.h"
#include "panels/preview/PreviewEditComponent.h"
#include "tests/panels/preview/RecordingEffect.h"
#include "tests/window/DockFixture.h"
#include "tests/window/X11DockFixture.h"

namespace PreviewTest {

// A frame of one colour, with the anchors the test gives it.
class TestRenderer : public Component::PreviewRenderer {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        int requests = 0;
        int completed = 0;
        std::vector<int32_t> frames;
        uint32_t width = 64, height = 36;
        bool gridOn = false;
        // Fills a frame's anchors on the worker thread.
        std::function<void(int32_t frame, Anchor::AnchorList&)> anchors;
        Media::PreviewFrameImage* playback = nullptr;
        // Fills a frame's audio block on the worker thread; none: no audio is rendered.
        std::function<void(int32_t frame, Media::AudioBuffer&)> audio;
        int audioRequests = 0;
        int audioCompleted = 0;
        Component::LevelMeterValues playbackLevels;
        std::vector<int32_t> playbackLevelFrames;
    };

    explicit TestRenderer(std::shared_ptr<Shared> shared) : shared_(std::move(shared))
    {
        thread_ = std::thread([s = shared_] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(s->mutex);
                    s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
                    if (s->jobs.empty()) return;
                    job = std::move(s->jobs.front());
                    s->jobs.pop_front();
                }
                job();
            }
        });
    }
    ~TestRenderer() override
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->wake.notify_all();
        thread_.join();
    }

    void requestFrame(int32_t frame, const std::shared_ptr<Component::PreviewFrameExchange>& exchange,
                      const Component::PreviewGrid& shownGrid) override
    {
        Component::PreviewGrid grid = shownGrid;
        std::lock_guard lock(shared_->mutex);
        ++shared_->requests;
        shared_->frames.push_back(frame);
        grid.on = shared_->gridOn;
        shared_->jobs.push_back([s = shared_, exchange, grid = std::move(grid), frame] {
            uint32_t w, h;
            std::function<void(int32_t, Anchor::AnchorList&)> fill;
            {
                std::lock_guard lock(s->mutex);
                w = s->width;
                h = s->height;
                fill = s->anchors;
            }
            if (Media::PreviewFrameImage* image = exchange->image()) {
                std::lock_guard lock(image->mutex);
                image->image.allocate(w, h, w * 4);
                for (uint32_t y = 0; y < h; ++y) {
                    uint8_t* row = image->image.row(y);
                    for (uint32_t x = 0; x < w; ++x) {
                        row[x * 4 + 0] = 200;
                        row[x * 4 + 1] = static_cast<uint8_t>(frame);
                        row[x * 4 + 2] = 40;
                        row[x * 4 + 3] = 255;
                    }
                }
            }
            Anchor::AnchorList anchors;
            if (fill) fill(frame, anchors);
            grid.addLines(w, h, anchors);
            exchange->publish(frame, anchors);
            std::lock_guard lock(s->mutex);
            ++s->completed;
        });
        shared_->wake.notify_all();
    }
    void requestAudio(int32_t frame, const std::shared_ptr<Component::PreviewFrameExchange>& exchange) override
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->audioRequests;
        shared_->jobs.push_back([s = shared_, exchange, frame] {
            std::function<void(int32_t, Media::AudioBuffer&)> fill;
            {
                std::lock_guard lock(s->mutex);
                fill = s->audio;
            }
            if (fill) {
                Media::AudioBuffer block;
                fill(frame, block);
                Component::PreviewEditComponent::measureAudioLevels(*exchange, frame, block);
            }
            std::lock_guard lock(s->mutex);
            ++s->audioCompleted;
        });
        shared_->wake.notify_all();
    }
    Component::LevelMeterValues playbackLevels(int32_t frame) override
    {
        shared_->playbackLevelFrames.push_back(frame);
        return shared_->playbackLevels;
    }
    Media::PreviewFrameImage* playbackImage() override { return shared_->playback; }
    std::unique_ptr<Media::PreviewFrameImage> makeFrameImage() override
    {
        return std::make_unique<Media::PreviewFrameImage>();
    }

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// Over the headless dock, or (X11DockFixture) a real window.
template <class Dock>
class PreviewFixtureOn : public Dock {
protected:
    using Dock::drain;
    using Dock::layout;
    using Dock::open;

    void SetUp() override
    {
        Dock::SetUp();
        if (this->IsSkipped()) return;
        open(dockWidth, dockHeight);
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Media::Direct3DService>();
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(nullptr, undo.get());
        undo->setEditService(edit.get());
        Component::PreviewEditComponent::hooks().makeRenderer = [s = renderer] {
            return std::make_unique<TestRenderer>(s);
        };
    }
    void TearDown() override
    {
        preview.reset();
        Component::PreviewEditComponent::hooks() = {};
        edit.reset();
        undo.reset();
        effects.reset();
        System::releaseInstance<Media::Direct3DService>();
        System::releaseInstance<Media::ImageService>();
        Dock::TearDown();
    }

    Component::PreviewEditComponent& make()
    {
        preview = std::make_unique<Component::PreviewEditComponent>();
        layout();
        return *preview;
    }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    Event::EventService* events() { return System::getInstance<Event::EventService>(); }

    // Pumps the loop until the condition holds or ten seconds pass (a loaded machine).
    template <class F>
    bool waitFor(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits until the worker has run every request and the loop took its frames.
    void settle()
    {
        waitFor([this] {
            std::lock_guard lock(renderer->mutex);
            return renderer->completed == renderer->requests && renderer->audioCompleted == renderer->audioRequests;
        });
        drain();
    }
    int requests()
    {
        std::lock_guard lock(renderer->mutex);
        return renderer->requests;
    }

    int dockWidth = 900, dockHeight = 600;
    std::shared_ptr<TestRenderer::Shared> renderer = std::make_shared<TestRenderer::Shared>();
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Component::PreviewEditComponent> preview;
};

using PreviewFixture = PreviewFixtureOn<DockTest::DockFixture>;

}  // namespace PreviewTest
