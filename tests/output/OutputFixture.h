#pragma once
// The render fixture with the output service over it: the save dialog, the
// boxes, the notice and the sound answered by the test, and exports run to
// their end by serving the UI thread's messages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorDialog.h"
#include "core/Singleton.h"
#include "media/ImageService.h"
#include "output/OutputBox.h"
#include "output/OutputService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "plugin/ScratchBuffers.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

namespace OutputTest {

class OutputFixture : public RenderTest::RenderFixture {
protected:
    OutputFixture()
    {
        Platform::Ui::setHeadless(true);
        System::acquireInstance<Plugin::ScratchBuffers>();
        System::acquireInstance<Media::ImageService>();
        events.createCommandWindow();
        service = std::make_unique<Plugin::OutputService>(mainSettings, &events);
        service->attach(*edit, *render);
        service->hooks.notifyComplete = [this] { ++notices; };
        service->hooks.playSound = [this](const std::wstring& path) { sounds.push_back(path); };
        service->hooks.setUserInterfaceEnabled = [this](bool enabled, const Plugin::OutputService::MessageHook&) {
            interface.push_back(enabled);
        };
        service->hooks.setProgress = [this](const std::wstring&, const std::wstring& detail, float) {
            progress.push_back(detail);
        };
        Plugin::OutputPlugin::setSaveDialogHook(
            [this](std::wstring& path, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool, bool) {
                ++dialogs;
                if (answers.empty()) return false;
                path = answers.front();
                answers.erase(answers.begin());
                return !path.empty();
            });
        Plugin::setOutputBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return boxAnswer;
        });
        System::ErrorDialog::setBoxHandler([this](const std::string& text, const char*) { errors.push_back(text); });
    }
    ~OutputFixture() override
    {
        service.reset();
        Plugin::OutputPlugin::setSaveDialogHook(nullptr);
        Plugin::setOutputBoxHook(nullptr);
        System::ErrorDialog::setBoxHandler(nullptr);
        System::releaseInstance<Media::ImageService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    // Serves the UI thread until the running export has ended.
    void finishExport()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (service->currentFile && std::chrono::steady_clock::now() < until) {
            Platform::Ui::Msg msg;
            if (Platform::Ui::peekMessage(msg, true))
                Platform::Ui::dispatchMessage(msg);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(service->currentFile) << "the export did not end";
    }
    // Also the messages left behind (the exception box posted before the end).
    void serveMessages()
    {
        Platform::Ui::Msg msg;
        while (Platform::Ui::peekMessage(msg, true)) Platform::Ui::dispatchMessage(msg);
    }

    void exportTo(int32_t plugin, const std::wstring& path)
    {
        answers = {path};
        service->outputFile(plugin);
        finishExport();
        serveMessages();
    }

    // One sprite covering the frame on layer 0 from start to end.
    void fill(int32_t start, int32_t end, const float (&colour)[4], int32_t layer = 0)
    {
        sprite(layer, start, end, colour, static_cast<uint32_t>(scene().width), static_cast<uint32_t>(scene().height));
    }
    void sound(int32_t start, int32_t end, float value, int32_t layer = 10)
    {
        place(layer, start, end,
              {std::make_shared<RenderTest::ConstantAudioSource>("A", &journal, value),
               std::make_shared<RenderTest::MixOutput>("A", &journal)});
    }

    std::unique_ptr<Plugin::OutputService> service;
    TestSupport::TempDir dir;
    std::vector<std::wstring> answers;
    int dialogs = 0;
    std::vector<std::wstring> boxes;
    int boxAnswer = Platform::Ui::IdOk;
    std::vector<std::string> errors;
    int notices = 0;
    std::vector<std::wstring> sounds;
    std::vector<bool> interface;
    std::vector<std::wstring> progress;
};

}  // namespace OutputTest
