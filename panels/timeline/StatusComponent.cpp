#include "panels/timeline/StatusComponent.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "window/WindowService.h"

namespace Component {

namespace {

// At most 15 characters and the terminator, as the fixed buffers hold.
void store(wchar_t (&out)[16], const std::wstring& text)
{
    const size_t n = std::min<size_t>(text.size(), 15);
    text.copy(out, n);
    out[n] = 0;
}

std::wstring expandedProjectPath(Edit::EditService& service)
{
    std::wstring path = service.getProject().path;
    System::FileName::expandVariable(path);
    return path;
}

}  // namespace

StatusComponent::StatusComponent()
    : editService(System::getInstance<Edit::EditService>()), windowService(Window::WindowService::instance())
{
    if (!editService) editService = Edit::EditService::instance();
    if (auto* settings = System::getInstance<Setting::SettingService>()) {
        footerLeftTemplate = settings->format.getValue("FooterLeft").toString(L"");
        footerRightTemplate = settings->format.getValue("FooterRight").toString(L"");
    }
    if (Event::EventService* events = eventService.get()) {
        eventService.add(events->currentSceneChanged, [this](int32_t&) { refreshAll(); });
        eventService.add(events->cursorFrameChanged, [this](int32_t& frame) { refreshTimesIfChanged(frame); });
        eventService.add(events->objectChanged, [this](Event::ObjectRef&) {
            if (editService && editService->getCurrentScene())
                refreshTimesIfChanged(editService->getCurrentScene()->cursorFrame);
        });
    }
}

StatusComponent::~StatusComponent() = default;

std::wstring StatusComponent::fileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring StatusComponent::projectNameOf(const std::wstring& path)
{
    const std::wstring name = fileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring StatusComponent::numberText(double value)
{
    std::string text = fmt::sprintf("%f", value);
    System::String::trimNumber(text);
    return System::String::utf8ToWide(text);
}

void StatusComponent::refreshAll()
{
    updateSceneTexts();
    updateTimeTexts();
    updateFooter();
    updateTitle();
}

void StatusComponent::refreshTimesIfChanged(int32_t cursor)
{
    if (!editService || !editService->getCurrentScene()) return;
    const int32_t last = editService->getCurrentScene()->lastFrame;
    if (cursor == lastCursor && last == lastFrame) return;
    lastCursor = cursor;
    lastFrame = last;
    updateTimeTexts();
    updateFooter();
}

void StatusComponent::updateSceneTexts()
{
    if (!editService || !editService->getCurrentScene()) return;
    const Edit::Scene& scene = *editService->getCurrentScene();
    const std::wstring path = editService->getProject().path;
    projectName = path.empty() ? std::wstring() : projectNameOf(expandedProjectPath(*editService));
    sceneName = scene.name;
    store(resolution, fmt::format(L"{}x{}", scene.width, scene.height));
    store(frameRate, numberText(Edit::toFrameRate(scene.videoRate, scene.videoScale)) + L"fps");
    store(samplingRate, numberText(scene.audioRate / 1000.0) + L"khz");
}

void StatusComponent::updateTimeTexts()
{
    if (!editService || !editService->getCurrentScene()) return;
    const Edit::Scene& scene = *editService->getCurrentScene();
    const double frameSeconds = static_cast<double>(scene.videoScale) / scene.videoRate;
    System::String::formatTimeHundredths(currentTime, scene.cursorFrame * frameSeconds);
    System::String::formatTimeHundredths(totalTime, (int64_t{scene.lastFrame} + 1) * frameSeconds);
    store(currentFrame, std::to_wstring(int64_t{scene.cursorFrame} + 1));
    store(totalFrame, std::to_wstring(int64_t{scene.lastFrame} + 1));
}

const std::wstring& StatusComponent::expandStatusVariable(const std::wstring& name)
{
    if (name == L"ProjectName")
        expanded_ = projectName;
    else if (name == L"SceneName")
        expanded_ = sceneName;
    else if (name == L"Resolution")
        expanded_ = resolution;
    else if (name == L"FrameRate")
        expanded_ = frameRate;
    else if (name == L"SamplingRate")
        expanded_ = samplingRate;
    else if (name == L"CurrentTime")
        expanded_ = currentTime;
    else if (name == L"TotalTime")
        expanded_ = totalTime;
    else if (name == L"CurrentFrame")
        expanded_ = currentFrame;
    else if (name == L"TotalFrame")
        expanded_ = totalFrame;
    else {
        System::Log::warnW("Component::StatusComponent::expandStatusVariable", L"invalid footer text variable. {%s}",
                           name);
        expanded_.clear();
    }
    return expanded_;
}

void StatusComponent::updateFooter()
{
    auto expand = [this](const std::wstring& name) { return expandStatusVariable(name).c_str(); };
    footerLeft = footerLeftTemplate;
    System::String::replacePlaceholders(footerLeft, expand);
    footerRight = footerRightTemplate;
    System::String::replacePlaceholders(footerRight, expand);
    if (windowService && windowService->footer) windowService->footer->setText(footerLeft.c_str(), footerRight.c_str());
}

void StatusComponent::updateTitle()
{
    if (!editService || !windowService) return;
    std::wstring title = fileNameOf(expandedProjectPath(*editService));
    if (title.empty()) title = programCaption;
    windowService->setTitle(title);
}

}  // namespace Component
