#include "panels/settings/SettingComponent.h"

#include <algorithm>
#include <utility>

#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingHeader.h"
#include "window/Menu.h"
#include "window/controls/SliderInputControl.h"

namespace Component {

namespace {

const Window::PanelDefaults& panelDefaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::ObjectSetting);
    return d;
}

int32_t readHeaderHeight()
{
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings)
        throw System::makeMessageException("Component::SettingComponent::SettingComponent",
                                           "setting service not created.");
    return settings->layout.getValue("SettingHeaderHeight").toInt();
}

}  // namespace

SettingComponent::SettingComponent()
    : WindowClientRenderTarget(panelDefaults().title, panelDefaults().sectionName, panelDefaults().layout,
                               panelDefaults().separateMode),
      headerHeight(readHeaderHeight()),
      edit_(System::getInstance<Edit::EditService>()),
      controls(this, 200),
      contentArea(controls, 0, headerHeight, -Global::scrollBarSize, 0),
      header(std::make_unique<SettingHeader>(controls, *this, Global::scrollBarSize, headerHeight)),
      scrollBar(controls, -Global::scrollBarSize, 0, Global::scrollBarSize),
      blockHost(this, contentArea.depth + 1)
{
    settings_.load(Setting::SettingService::mainSettingsFile());
    applySliderSettings();
    blockHost.clip = &contentArea.visibleRect;
    blockHost.source = &contentArea.controlRect;
    scrollBar.lineStep = scrollStep();
    scrollBar.onScroll = [this](Control::ScrollBarControl&, int32_t position) { scrollTo(position); };
    contextMenuFlag = true;
    rightButton = true;
    wheelFlag = true;
    if (Event::EventService* e = events_.get()) {
        events_.add(e->cursorFrameChanged, [this](int32_t& frame) { updateCursorFrame(frame); });
        events_.add(e->focusObjectChanged, [this](Event::ObjectRef& o) { setObject(o); });
        events_.add(e->objectChanged, [this](Event::ObjectRef& o) { onObjectChanged(o); });
        events_.add(e->currentSceneChanged, [this](int32_t&) { onSceneChanged(); });
    }
}

SettingComponent::~SettingComponent()
{
    // Blocks and editors go before the header and the hosts they live in.
    clearBlocks();
    header.reset();
    object.reset();
    effectClipboard.clear();
    if (auto* settings = System::getInstance<Setting::SettingService>()) {
        (void)settings;
        settings_.save(Setting::SettingService::mainSettingsFile());
    }
}

void SettingComponent::applySliderSettings()
{
    Control::SliderSettings& s = Control::SliderSettings::current();
    s.moveMode = sliderMoveMode;
    s.moveRatio = sliderMoveRatio;
    s.directMove = sliderDirectMove;
}

int32_t SettingComponent::scrollStep() const
{
    return 2 * (Global::settingItemHeight + 2);
}

int32_t SettingComponent::scrollMargin() const
{
    const int32_t row = Global::settingItemHeight + 2;
    return std::min(4 * row, std::max(clientRect.height / 8, row));
}

int32_t SettingComponent::cursorFrame() const
{
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    return scene ? scene->cursorFrame : 0;
}

void SettingComponent::setCurrentFrame(int32_t frame)
{
    if (!object) return;
    const Edit::Object& o = *object;
    const int32_t n = o.midPointCount();
    sectionCount = n + 1;
    const int32_t s = o.getSectionIndex(frame);
    currentSection = currentPoint = s;
    int64_t length, start;
    if (n == 0) {
        length = int64_t{o.end} - o.start;
        start = o.start;
    } else if (s == 0) {
        length = o.midPoints[0];
        start = o.start;
    } else if (s < n) {
        length = int64_t{o.midPoints[s]} - o.midPoints[s - 1];
        start = int64_t{o.start} + o.midPoints[s - 1];
    } else {
        length = int64_t{o.end} - o.midPoints[n - 1] - o.start;
        start = int64_t{o.start} + o.midPoints[n - 1];
    }
    if (frame > start + length / 2) {
        currentPoint = s + 1;
        if (sectionViewMode != 2) currentSection = s + 1;
    }
}

void SettingComponent::updateCurrentSection()
{
    if (!object) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    for (auto& block : blocks)
        for (auto& editor : block->editors) editor->updateSection();
}

void SettingComponent::clearBlocks()
{
    if (EffectSetting::selectedEffect()) EffectSetting::clearSelection();
    blocks.clear();
}

void SettingComponent::scrollTo(int32_t position)
{
    setScrollPosition(position);
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    fillBelowBlocks();
    scrollBar.paint();
    for (auto& block : blocks) block->paint();
}

void SettingComponent::setObject(const std::shared_ptr<Edit::Object>& newObject)
{
    if (newObject == object) return;
    object.reset();
    contentHeight = 0;
    clearBlocks();
    setScrollPosition(0);
    if (newObject) {
        object = newObject;
        setCurrentFrame(cursorFrame());
        rebuildBlocks();
        layoutBlocks();
        setScrollPosition(0);
    }
    resize();
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    header->updateHeader();
    paint();
}

void SettingComponent::onObjectChanged(const std::shared_ptr<Edit::Object>& changed)
{
    if (!object || (changed && changed != object)) return;
    if (std::exchange(changeShownByEditor, false) && !blocks.empty() && sectionCount != 0) return;
    if (object->layer == -1) {
        setObject(nullptr);
        return;
    }
    if (blocks.empty()) {
        setCurrentFrame(cursorFrame());
        rebuildBlocks();
        layoutBlocks();
        resize();
    }
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    if (sectionCount == 0) {
        setCurrentFrame(cursorFrame());
        updateCurrentSection();
    }
    header->updateHeader();
    paint();
}

void SettingComponent::updateCursorFrame(int32_t frame)
{
    if (!object) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    setCurrentFrame(frame);
    updateCurrentSection();
    header->gauge.cursorFrame = frame;
    header->gauge.paint();
}

void SettingComponent::onSceneChanged()
{
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    setObject(scene ? scene->focusObject : nullptr);
    updateCursorFrame(cursorFrame());
}

void SettingComponent::rebuildBlocks()
{
    clearBlocks();
    if (!object) return;
    const auto& effects = object->effects;
    for (size_t i = 0; i < effects.size(); ++i) {
        const auto& e = effects[i];
        if (e->kind == Effect::EffectBase::kindOutput) continue;
        if (e->kind == Effect::EffectBase::kindInput) {
            std::shared_ptr<Effect::EffectBase> output;
            if (i + 1 < effects.size() && effects[i + 1]->kind == Effect::EffectBase::kindOutput)
                output = effects[i + 1];
            blocks.push_back(std::make_unique<EffectSetting>(blockHost, e, std::move(output)));
        } else {
            blocks.push_back(std::make_unique<EffectSetting>(blockHost, e));
        }
    }
}

void SettingComponent::layoutBlocks()
{
    int32_t y = 0;
    for (auto& block : blocks) {
        int32_t row = EffectSetting::headerRowHeight();
        if (!block->effect->hide) {
            for (auto& editor : block->editors) {
                editor->setPlacement(0, row, 0, editor->rowHeight);
                editor->updateLayout();
                if (editor->rightFraction >= 1.0f) row += editor->rowHeight;
            }
        }
        block->setPlacement(0, y, 0, row);
        block->updateLayout();
        y += row;
    }
    contentHeight = y;
}

void SettingComponent::setScrollPosition(int32_t position)
{
    const int32_t height = clientRect.height;
    const int32_t margin = scrollMargin();
    const int32_t limit = std::max(contentHeight + headerHeight + margin - height, 0);
    position = position > limit ? limit : std::max(position, 0);
    scrollPosition_ = position;
    const int32_t extent = contentHeight + margin;
    scrollBar.minimum = std::min(extent, 0);
    scrollBar.maximum = std::max(extent, 0);
    scrollBar.setViewRange(position, position + height - headerHeight);
    blockHost.scrollY = position;
    blockHost.updateLayout();
}

void SettingComponent::fillBelowBlocks()
{
    const int32_t y = headerHeight + contentHeight - scrollPosition_;
    if (y >= clientRect.height) return;
    const int32_t right = std::max(clientRect.width - Global::scrollBarSize, 0);
    fillRectangle(0, static_cast<float>(std::max(y, headerHeight)), static_cast<float>(right),
                  static_cast<float>(clientRect.height), *brushes->brush(Control::brushBackground));
}

void SettingComponent::paint()
{
    if (clientRect.width <= 0 || clientRect.height <= 0) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    fillBelowBlocks();
    Control::paintHost(controls);
    for (auto& block : blocks) block->paint();
}

void SettingComponent::resize()
{
    controls.updateLayout();
    setScrollPosition(scrollPosition_);
}

void SettingComponent::wheel(int x, int y, int delta)
{
    scrollBar.wheel(x - (scrollBar.visibleRect.x - clientRect.x), y - (scrollBar.visibleRect.y - clientRect.y), delta);
}

void SettingComponent::rightDown(int x, int y)
{
    dragScrollOrigin = scrollPosition_;
    if (service) service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
}

void SettingComponent::mouseDrag(int, int dy)
{
    scrollTo(dragScrollOrigin - dy);
}

void SettingComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    setObject(scene ? scene->focusObject : nullptr);
}

void SettingComponent::recreateClient()
{
    System::Singleton<SettingComponent>::recreateInstance();
}

void SettingComponent::refreshFromScope(const Edit::UpdateSection& scope)
{
    if (scope.resetSettingSection || scope.rebuildSettingPanel || scope.refreshSettingPanel)
        changeShownByEditor = false;
    if (scope.resetSettingSection) sectionCount = 0;
    if (scope.rebuildSettingPanel) {
        clearBlocks();
    } else if (scope.refreshSettingPanel && object) {
        for (auto& block : blocks) {
            block->updateHeaderStates();
            for (auto& editor : block->editors) editor->updateValue();
        }
    }
}

void SettingComponent::refreshOptions()
{
    applySliderSettings();
    setCurrentFrame(cursorFrame());
    rebuildBlocks();
    layoutBlocks();
    resize();
    paint();
}

void SettingComponent::notifySectionViewChanged()
{
    // Every listener treats an empty object as a change of its own.
    if (Event::EventService* e = events_.get()) e->objectChanged.notify(nullptr);
}

void SettingComponent::createOptionMenu(Window::BaseMenu& menu)
{
    Window::BaseMenu options(menu, L"オプション");
    {
        Window::BaseMenu view(options, L"区間表示");
        const struct {
            const wchar_t* text;
            int32_t mode;
        } modes[] = {{L"区間表示しない", 0}, {L"区間表示する", 2}, {L"2点間のみ表示", 1}};
        for (const auto& m : modes) {
            const int32_t mode = m.mode;
            view.insertItem(m.text,
                            [this, mode] {
                                sectionViewMode = mode;
                                refreshOptions();
                                notifySectionViewChanged();
                            })
                .setRadioCheck()
                .check(sectionViewMode == mode);
        }
    }
    options.insertSeparator();
    options.insertItem(L"スライダーの移動量の設定", [this] { showSliderSettingDialog(); });
    options.insertSeparator();
    const struct {
        const wchar_t* text;
        int32_t SettingComponent::*value;
        int32_t checkedWhen;
    } toggles[] = {
        {L"スライダーをクリックした位置に移動", &SettingComponent::sliderDirectMove, 1},
        {L"スライダーの増減ボタンを表示", &SettingComponent::sliderButtonHidden, 0},
        {L"スライダーの値の位置を表示", &SettingComponent::sliderCursorHidden, 0},
        {L"スライド時にマウスを移動しない", &SettingComponent::slideMouseHidden, 1},
        {L"再生位置をフレーム番号で表示", &SettingComponent::displayPositionByFrame, 1},
    };
    for (const auto& t : toggles) {
        int32_t SettingComponent::*value = t.value;
        options
            .insertItem(t.text,
                        [this, value] {
                            this->*value = this->*value ? 0 : 1;
                            refreshOptions();
                        })
            .check((this->*value != 0 ? 1 : 0) == t.checkedWhen);
    }
    WindowClient::createOptionMenu(menu);
}

}  // namespace Component
