#include "app/ServiceOrder.h"

#include "app/DialogHooks.h"

#include "core/EventService.h"
#include "core/Process.h"
#include "core/Singleton.h"
#include "dialogs/MessageDialog.h"
#include "edit/EditService.h"
#include "edit/UndoService.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectHooks.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "filters/BuiltinFilters.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/XAudio2Service.h"
#include "media/resource/ResourceService.h"
#include "media/resource/YUVformat.h"
#include "menus/MenuSet.h"
#include "objects/ObjectConstructors.h"
#include "objects/WaveImageInput.h"
#include "output/ExternalOutputPlugin.h"
#include "output/OutputService.h"
#include "panels/explorer/ExplorerComponent.h"
#include "panels/lists/LogComponent.h"
#include "panels/lists/ObjectListComponent.h"
#include "panels/lists/SceneListComponent.h"
#include "panels/preview/PreviewEditComponent.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/EffectTextSettingComponent.h"
#include "panels/settings/EffectTimeSettingComponent.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingPanels.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/StatusComponent.h"
#include "platform/os/SystemMetrics.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Window.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/CommonWindowClient.h"
#include "plugin/common/FilterPluginEffect.h"
#include "plugin/common/FilterPluginService.h"
#include "render/CacheService.h"
#include "render/RenderService.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/TrayIcon.h"
#include "window/WindowInput.h"
#include "window/WindowMouse.h"
#include "window/WindowService.h"

namespace App {

namespace {

template <class T>
std::function<void()> releaseOf()
{
    return [] { System::releaseInstance<T>(); };
}

// Media information and script file paths as the hover tooltip at the
// mouse, below the cursor.
void showAtMouse(const std::wstring& text)
{
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
    p.y += cursorHeight;
    Window::ToolTips::show(p, text, -1);
}

// A popup of plain entries at the cursor: the index chosen, -1 for none.
int32_t choosePopupEntry(const std::vector<std::wstring>& labels)
{
    Window::PopupMenu menu;
    int32_t chosen = -1;
    for (size_t i = 0; i < labels.size(); ++i)
        menu.insertItem(labels[i], [&chosen, i] { chosen = static_cast<int32_t>(i); });
    menu.show();
    return chosen;
}

std::vector<std::unique_ptr<Component::ExplorerComponent>>& explorers()
{
    static std::vector<std::unique_ptr<Component::ExplorerComponent>> list;
    return list;
}

}  // namespace

std::vector<Component::ExplorerComponent*> explorerWindows()
{
    std::vector<Component::ExplorerComponent*> out;
    for (const auto& e : explorers()) out.push_back(e.get());
    return out;
}

// The whole order, each service in its place once it exists: settings; main
// thread priority; log; translation; installer with its trust list; imaging;
// 2D drawing and fonts; GPU device; audio output; shared drawing resources;
// events; shortcuts; window mouse; window service with the main window;
// input; output; scripts; filter plug-ins; script modules; common plug-ins;
// media caches; effects; undo; edit; render; the timeline; the status footer.
std::vector<ServiceEntry> serviceOrder(const StartOptions& options)
{
    return {
        {"Setting::SettingService", [&options] { System::acquireInstance<Setting::SettingService>(options.settings); },
         releaseOf<Setting::SettingService>()},
        {"MainThreadPriority", [] { System::Process::SetThreadPriority("MainThreadPriority"); }, [] {}},
        {"Log::LogService",
         [&options] {
             System::acquireInstance<Log::LogService>(Setting::SettingService::mainSettingsFile(), options.log);
         },
         releaseOf<Log::LogService>()},
        {"Translate::TranslateService",
         [&options] {
             System::acquireInstance<Translate::TranslateService>(Setting::SettingService::mainSettingsFile(),
                                                                  options.translate);
         },
         releaseOf<Translate::TranslateService>()},
        // Asked by every plug-in service and the script registry while they
        // are built; released late, when its queued installs are copied.
        {"Plugin::ModuleService",
         [] {
             System::acquireInstance<Plugin::ModuleService>();
             Plugin::ModuleService::setProjectSaver([](const std::wstring& path) {
                 auto* edit = System::getInstance<Edit::EditService>();
                 return edit && edit->saveProject(path, true);
             });
             Plugin::ModuleService::setQuitRequest([] { Platform::Ui::postQuitMessage(0); });
             installTrustQuestion();
         },
         [] {
             Plugin::ModuleService::setProjectSaver({});
             Plugin::ModuleService::setQuitRequest({});
             System::releaseInstance<Plugin::ModuleService>();
         }},
        {"Media::ImageService", [] { System::acquireInstance<Media::ImageService>(); },
         releaseOf<Media::ImageService>()},
        {"Media::Direct2DService", [] { System::acquireInstance<Media::Direct2DService>(); },
         releaseOf<Media::Direct2DService>()},
        {"Media::Direct3DService", [] { System::acquireInstance<Media::Direct3DService>(); },
         releaseOf<Media::Direct3DService>()},
        // Empty: the sound device opens when playback first starts.
        {"Media::XAudio2Service", [] { System::acquireInstance<Media::XAudio2Service>(); },
         releaseOf<Media::XAudio2Service>()},
        {"Resource::ResourceService",
         [] {
             System::acquireInstance<Resource::ResourceService>(
                 System::getInstance<Setting::SettingService>()->styleConfig);
         },
         releaseOf<Resource::ResourceService>()},
        {"Event::EventService",
         [] {
             // Until the main window exists the event commands go to a
             // window of their own.
             System::acquireInstance<Event::EventService>().createCommandWindow();
         },
         releaseOf<Event::EventService>()},
        // The user's keys; a malformed keyboard.ini stops start-up here.
        {"Window::ShortcutService", [] { System::acquireInstance<Window::ShortcutService>(); },
         releaseOf<Window::ShortcutService>()},
        {"Window::WindowMouseService",
         [] {
             auto* settings = System::getInstance<Setting::SettingService>();
             System::acquireInstance<Window::WindowMouseService>(settings ? settings->dragWidth : 4,
                                                                 settings ? settings->dragHeight : 4,
                                                                 settings ? settings->doubleClickTime : 500);
         },
         releaseOf<Window::WindowMouseService>()},
        // The main window; it takes the event commands from here on.
        {"Window::WindowService", [] { System::acquireInstance<Window::WindowService>(); },
         releaseOf<Window::WindowService>()},
        // The scratch buffers every reader and writer shares, then the input
        // service: the effect service's file items take its filters.
        {"Plugin::ScratchBuffers", [] { System::acquireInstance<Plugin::ScratchBuffers>(); },
         releaseOf<Plugin::ScratchBuffers>()},
        {"Plugin::InputService",
         [] {
             Plugin::InputService::setPluginLoader(Plugin::registerExternalInputPlugins);
             System::acquireInstance<Plugin::InputService>();
         },
         [] {
             System::releaseInstance<Plugin::InputService>();
             Plugin::InputService::setPluginLoader({});
         }},
        // The exporter: after the input service, before the scripts.
        {"Plugin::OutputService",
         [] {
             Plugin::OutputService::setPluginLoader(Plugin::registerExternalOutputPlugins);
             installOutputDialogs();
             auto& output = System::acquireInstance<Plugin::OutputService>();
             output.hooks.setProgress = [](const std::wstring& message, const std::wstring& detail, float fraction) {
                 if (auto* window = System::getInstance<Window::WindowService>())
                     window->footer->setProgress(message, detail.empty() ? nullptr : detail.c_str(), fraction);
             };
             output.hooks.notifyComplete = [] { Window::TrayIcon::notifyOutputComplete(); };
             // A file output locks the windows' input with its own hook.
             output.hooks.setUserInterfaceEnabled = [](bool enabled, const Plugin::OutputService::MessageHook& hook) {
                 Window::InputHook inputHook;
                 if (hook)
                     inputHook = [hook](Platform::Ui::Hwnd& h, uint32_t& m, Platform::Ui::WParam& w,
                                        Platform::Ui::LParam& l) { return hook(h, m, w, l); };
                 Window::setWindowInput(enabled, std::move(inputHook));
             };
         },
         [] {
             System::releaseInstance<Plugin::OutputService>();
             Plugin::OutputService::setPluginLoader({});
         }},
        // The script engines, found by key by script effects and movements;
        // each library opens on its first run.
        {"Plugin::ScriptService",
         [] {
             auto& service = System::acquireInstance<Plugin::ScriptService>();
             Effect::ScriptEffect::setEngineFinder([&service](const std::wstring& key) {
                 return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
             });
             Effect::ScriptMovement::setEngineFinder([&service](const std::wstring& key) {
                 return std::static_pointer_cast<Effect::MovementScriptEngine>(service.findScriptPlugin(key));
             });
         },
         [] {
             Effect::ScriptEffect::setEngineFinder({});
             Effect::ScriptMovement::setEngineFinder({});
             System::releaseInstance<Plugin::ScriptService>();
         }},
        // Filter plug-ins, script modules, then the common plug-ins, which
        // hand over tables of every kind while they register.
        {"Plugin::FilterPluginService",
         [] {
             Plugin::FilterPluginEffect::setToolTipHook(showAtMouse);
             System::acquireInstance<Plugin::FilterPluginService>();
         },
         [] {
             System::releaseInstance<Plugin::FilterPluginService>();
             Plugin::FilterPluginEffect::setToolTipHook({});
         }},
        {"Plugin::ScriptModuleService", [] { System::acquireInstance<Plugin::ScriptModuleService>(); },
         releaseOf<Plugin::ScriptModuleService>()},
        // Their windows become panels of the window service's main window,
        // their import and export entries submenus of its File menu, made
        // again whenever the bar is rebuilt.
        {"Plugin::CommonPluginService",
         [] {
             Plugin::CommonWindowClient::installFactory();
             // Their import and export entries go into the File menu when it is made.
             System::acquireInstance<Plugin::CommonPluginService>();
         },
         [] {
             System::releaseInstance<Plugin::CommonPluginService>();
             Plugin::setWindowClientFactory({});
         }},
        {"Cache::CacheService",
         [] {
             auto& caches = System::acquireInstance<Cache::CacheService>();
             // No waveform is completed while a file export runs.
             caches.waveform.exportRunning = [] {
                 const auto* output = System::getInstance<Plugin::OutputService>();
                 return output && output->saving.load();
             };
         },
         releaseOf<Cache::CacheService>()},
        {"Effect::EffectService",
         [] {
             auto* settings = System::getInstance<Setting::SettingService>();
             // Script entries are made of the script subsystem's classes.
             Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
             // The built-in entries are made of the classes that do their work.
             Effect::BuiltinConstructorTable builtins = Objects::constructors();
             builtins.merge(Filters::builtinConstructors());
             builtins.merge(Script::builtinConstructors());
             Effect::setBuiltinConstructors(std::move(builtins));
             // The YUV item reads and writes colour spaces by these names.
             std::vector<std::wstring> yuvNames;
             for (const auto& entry : Media::YUVformat::yuvToRgb().entries) yuvNames.push_back(entry.name);
             Effect::Hooks::setYuvSettingNames(std::move(yuvNames));
             System::acquireInstance<Effect::EffectService>(settings ? &settings->effectConfig : nullptr);
             Filters::installHooks();
             Objects::setToolTipHook(showAtMouse);
             Effect::WaveImageInputEffect::setPresetMenuHook(choosePopupEntry);
             Script::setFileTooltipHook(showAtMouse);
         },
         [] {
             Script::setFileTooltipHook({});
             Effect::WaveImageInputEffect::setPresetMenuHook({});
             Objects::setToolTipHook({});
             Filters::withdrawHooks();
             releaseOf<Effect::EffectService>()();
             Effect::Hooks::setYuvSettingNames({});
         }},
        {"Undo::UndoService", [] { System::acquireInstance<Undo::UndoService>(); }, releaseOf<Undo::UndoService>()},
        {"Edit::EditService",
         [] {
             auto& edit = System::acquireInstance<Edit::EditService>();
             installEditDialogs(edit);
             edit.fileHooks.setFooterText = [](const std::wstring& text) {
                 if (auto* window = System::getInstance<Window::WindowService>())
                     window->footer->setProgress(text, nullptr, 0);
             };
             edit.panelHooks.mouseTracksPress = [] {
                 auto* mouse = System::getInstance<Window::WindowMouseService>();
                 return mouse && mouse->getPressed() != nullptr;
             };
         },
         releaseOf<Edit::EditService>()},
        // The caches take the video worker's frame roll and the edit
        // service's scene switch, and let go of both before they go.
        {"Render::RenderService",
         [] {
             auto& render = System::acquireInstance<Render::RenderService>();
             auto* caches = System::getInstance<Cache::CacheService>();
             auto* edit = System::getInstance<Edit::EditService>();
             if (caches && edit) caches->attach(render.video, *edit, &render.audio);
             render.player.hooks.setPlayingCursor = [](bool playing) {
                 auto* mouse = System::getInstance<Window::WindowMouseService>();
                 if (!mouse) return;
                 mouse->cursor.defaultCursor =
                     playing ? &Window::WindowMouseService::appStarting : &Window::WindowMouseService::arrow;
                 mouse->cursor.wanted = mouse->cursor.defaultCursor;
                 mouse->cursor.updateWindowCursor();
             };
         },
         [] {
             if (auto* caches = System::getInstance<Cache::CacheService>()) caches->detach();
             System::releaseInstance<Render::RenderService>();
         }},
        // The panels come after every service; the timeline first, and the
        // edit commands reach it through their hooks, which always ask the
        // panel in the slot (it is rebuilt when it floats or docks).
        {"Component::EditComponent",
         [] {
             System::acquireInstance<Component::EditComponent>();
             auto* edit = System::getInstance<Edit::EditService>();
             if (!edit) return;
             edit->panelHooks.timelineArea = [](Edit::TimelineArea& area) {
                 auto* timeline = System::getInstance<Component::EditComponent>();
                 return timeline && timeline->timelineArea(area);
             };
             edit->panelHooks.frameRangeCleared = [] {
                 if (auto* timeline = System::getInstance<Component::EditComponent>()) timeline->ruler.paint();
             };
         },
         [] {
             if (auto* edit = System::getInstance<Edit::EditService>()) {
                 edit->panelHooks.timelineArea = {};
                 edit->panelHooks.frameRangeCleared = {};
             }
             System::releaseInstance<Component::EditComponent>();
         }},
        {"Component::StatusComponent", [] { System::acquireInstance<Component::StatusComponent>(); },
         releaseOf<Component::StatusComponent>()},
        // The preview's handles colour the setting panel's current section.
        {"Component::PreviewEditComponent",
         [] {
             Anchor::AnchorWindowControl::sectionSource() = {
                 [] {
                     auto* setting = System::getInstance<Component::SettingComponent>();
                     return setting ? setting->currentSection : 0;
                 },
                 [] {
                     auto* setting = System::getInstance<Component::SettingComponent>();
                     return setting ? setting->sectionViewMode : 2;
                 }};
             Component::PreviewEditComponent::hooks().postError = [](const std::wstring& text) {
                 Dialog::postError(text);
             };
             Component::PlayerNavigateControl::repaintTimeRuler() = [] {
                 if (auto* timeline = System::getInstance<Component::EditComponent>()) timeline->ruler.paint();
             };
             System::acquireInstance<Component::PreviewEditComponent>();
         },
         [] {
             System::releaseInstance<Component::PreviewEditComponent>();
             Component::PlayerNavigateControl::repaintTimeRuler() = {};
             Component::PreviewEditComponent::hooks().postError = {};
             Anchor::AnchorWindowControl::sectionSource() = {};
         }},
        {"Component::SettingComponent",
         [] {
             if (auto* edit = System::getInstance<Edit::EditService>()) Component::installSettingPanels(*edit);
             System::acquireInstance<Component::SettingComponent>();
         },
         [] {
             System::releaseInstance<Component::SettingComponent>();
             if (auto* edit = System::getInstance<Edit::EditService>()) Component::removeSettingPanels(*edit);
         }},
        // Hidden until an editor or the panel menu gives it a target.
        {"Component::EffectColorSettingComponent",
         [] { System::acquireInstance<Component::EffectColorSettingComponent>(); },
         releaseOf<Component::EffectColorSettingComponent>()},
        // The item panels start hidden; the number editors reach the time
        // panel through the hook it fills while it exists.
        {"Component::EffectTextSettingComponent",
         [] { System::acquireInstance<Component::EffectTextSettingComponent>(); },
         releaseOf<Component::EffectTextSettingComponent>()},
        {"Component::EffectTimeSettingComponent",
         [] { System::acquireInstance<Component::EffectTimeSettingComponent>(); },
         releaseOf<Component::EffectTimeSettingComponent>()},
        {"Component::SceneListComponent", [] { System::acquireInstance<Component::SceneListComponent>(); },
         releaseOf<Component::SceneListComponent>()},
        {"Component::ObjectListComponent", [] { System::acquireInstance<Component::ObjectListComponent>(); },
         releaseOf<Component::ObjectListComponent>()},
        // "ExplorerWindowNum" explorers by index, destroyed in the same order.
        {"Component::ExplorerComponent",
         [] {
             auto* settings = System::getInstance<Setting::SettingService>();
             const int32_t n = settings ? settings->layout.getValue("ExplorerWindowNum").toInt(1) : 1;
             for (int32_t i = 0; i < n; ++i) explorers().push_back(std::make_unique<Component::ExplorerComponent>(i));
         },
         [] {
             for (auto& explorer : explorers()) explorer.reset();
             explorers().clear();
         }},
        // The log window last.
        {"Component::LogComponent", [] { System::acquireInstance<Component::LogComponent>(); },
         releaseOf<Component::LogComponent>()},
        // The main menus after the panels, in the bar's order.
        {"Menu::MenuSet", [] { System::acquireInstance<Menu::MenuSet>(); }, releaseOf<Menu::MenuSet>()},
    };
}

ServiceStack::ServiceStack(const StartOptions& options) : options_(options), order_(serviceOrder(options)) {}

ServiceStack::~ServiceStack()
{
    releaseAll();
}

void ServiceStack::acquireAll()
{
    while (acquired_ < order_.size()) {
        const ServiceEntry& entry = order_[acquired_];
        entry.acquire();
        ++acquired_;
        if (options_.observer) options_.observer(true, entry.name);
    }
}

void ServiceStack::releaseAll()
{
    while (acquired_ > 0) {
        const ServiceEntry& entry = order_[--acquired_];
        entry.release();
        if (options_.observer) options_.observer(false, entry.name);
    }
}

}  // namespace App
