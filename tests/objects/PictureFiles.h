#pragma once
// Picture files for the source tests: a folder for them, the PNG reader
// and the media caches attached to the fixture's video worker. A member
// after the render fixture (and its imaging base), so that the caches are
// detached before the worker goes.
#include <memory>
#include <string>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/RenderService.h"
#include "tests/support/TestSupport.h"

namespace ObjectTest {

class PictureFiles {
public:
    PictureFiles(System::IniFile& mainSettings, Render::RenderService& render, Edit::EditService& edit)
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        mainSettings.loadMemory("[Input.WIC image file reader]\next=png\n");
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        caches->attach(render.video, edit);
    }
    ~PictureFiles()
    {
        caches->detach();
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    // Writes the file into the folder; its full name.
    std::wstring put(const std::string& name, const std::string& bytes = "")
    {
        TestSupport::writeFile(dir.file(name), bytes);
        return dir.wfile(System::String::utf8ToWide(name));
    }

    TestSupport::TempDir dir;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
};

}  // namespace ObjectTest
