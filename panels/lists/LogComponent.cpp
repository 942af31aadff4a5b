#include "panels/lists/LogComponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Clipboard.h"
#include "core/GlobalTables.h"
#include "core/LogService.h"
#include "core/StringConvert.h"
#include "media/resource/Brushes.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/MessageLoop.h"
#include "render/RenderService.h"
#include "window/Menu.h"
#include "window/WindowMouse.h"
#include "window/WindowService.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

constexpr uint32_t timerPeriod = 200;

int32_t scrollBarSize()
{
    return Global::scrollBarSize > 0 ? Global::scrollBarSize : 20;
}

int32_t headerHeight()
{
    return Control::titleHeaderHeight() + 2;
}

bool playing()
{
    const auto* render = System::getInstance<Render::RenderService>();
    return render && render->player.isPlaying();
}

}  // namespace

Log::LogService* logService()
{
    return System::getInstance<Log::LogService>();
}

// --- LogViewControl ----------------------------------------------------------

LogViewControl::LogViewControl(Window::WindowControlHost& host_, LogComponent& owner_, int32_t x, int32_t y,
                               int32_t width, int32_t height)
    : WindowControlRenderTarget(host_, x, y, width, height), owner(owner_)
{
    Control::LayoutControl::leaveMouseService(*this);
    const auto empty = Resource::TextLayout::create(L"", 0, uiFormat().get());
    lineHeight = std::max(1, static_cast<int32_t>(std::ceil(Resource::TextLayout::getSize(*empty).height)));
}

LogViewControl::~LogViewControl()
{
    setActive(false);
}

void LogViewControl::setActive(bool wanted)
{
    if (wanted == active) return;
    active = wanted;
    if (!wanted) {
        timer.clear();
        Platform::Ui::removeWaitHandle(timer.handle());
        return;
    }
    timer.setInterval(timerPeriod);
    Platform::Ui::addWaitHandle(timer.handle(), [this] { onTimer(); });
}

void LogViewControl::resize()
{
    visibleCount = controlRect.height / lineHeight + 1;
    setActive(visible && controlRect.width > 0 && controlRect.height > 0 && !owner.isHidden());
}

void LogViewControl::onTimer()
{
    if (playing()) return;
    Log::LogService* log = logService();
    if (!log) return;
    const int32_t counter = log->viewCounter();
    if (counter == lastChange) return;
    lastChange = counter;
    {
        std::lock_guard lock(log->mutex());
        totalCount = static_cast<int32_t>(log->viewLines().size());
        top = totalCount;
    }
    owner.updateScroll();
    owner.paint();
}

void LogViewControl::fetchLines()
{
    Log::LogService* log = logService();
    if (!log) {
        lines.clear();
        totalCount = 0;
        return;
    }
    std::lock_guard lock(log->mutex());
    const auto& ring = log->viewLines();
    totalCount = static_cast<int32_t>(ring.size());
    const int32_t first = std::max(totalCount - top - visibleCount, 0);
    const int32_t last = std::min(first + visibleCount, totalCount) - 1;
    const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;
    // Reused rows keep their strings' capacity: a repaint allocates nothing.
    if (lines.size() < count) lines.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& entry = ring[static_cast<size_t>(first) + i];
        lines[i].type = entry.type;
        lines[i].text.assign(entry.text);
    }
    lines.resize(count);
    // Every ring line has its number: the counter grows by one per line under
    // this lock, so the newest line is counter - 1.
    firstSequence_ = int64_t{log->viewCounter()} - 1 - first;
}

std::wstring LogViewControl::formatLogText(const std::string& text)
{
    // Replaces "<lambda.+?>::operator \(\)" by "<lambda>". A plain scan: the
    // regular-expression engine recurses per character and a long line
    // overflowed the stack.
    static constexpr std::string_view head = "<lambda";
    static constexpr std::string_view tail = ">::operator ()";
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t start = text.find(head, from);
        if (start == std::string::npos) break;
        // At least one character between the two, as ".+?" wants.
        const size_t end = text.find(tail, start + head.size() + 1);
        // No later start can find an end either.
        if (end == std::string::npos) break;
        out.append(text, from, start - from);
        out.append("<lambda>");
        from = end + tail.size();
    }
    if (from == 0) return System::String::fromAnsi(text);
    out.append(text, from, std::string::npos);
    return System::String::fromAnsi(out);
}

const LogViewControl::Shown& LogViewControl::shownLine(int64_t sequence, const Line& line)
{
    for (auto& s : previous_) {
        if (s.sequence != sequence) continue;
        shown_.push_back(std::move(s));
        s.sequence = -1;
        return shown_.back();
    }
    Shown s;
    s.sequence = sequence;
    const std::wstring text = formatLogText(line.text);
    s.layout = Resource::TextLayout::create(text.c_str(), text.size(), uiFormat().get());
    s.height = Resource::TextLayout::getSize(*s.layout).height;
    shown_.push_back(std::move(s));
    return shown_.back();
}

const Platform::Draw::Brush& LogViewControl::levelBrush(const System::Log::Type* type)
{
    for (const auto& b : levelBrushes_)
        if (b.type == type) return *b.brush;
    const uint32_t c = type ? type->colour : 0xFFFFFF;
    const float rgba[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f, 1.0f};
    levelBrushes_.push_back({type, Resource::ColorBrush::create(*target, rgba)});
    return *levelBrushes_.back().brush;
}

void LogViewControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    fillBackground(*brushes->brush(Control::brushBackground));
    fetchLines();
    std::swap(shown_, previous_);
    shown_.clear();
    const float h = static_cast<float>(controlRect.height);
    for (size_t e = 0; e < lines.size(); ++e) {
        const Shown& s = shownLine(firstSequence_ - static_cast<int64_t>(e), lines[e]);
        if (!s.layout) continue;
        const float y = h - static_cast<float>(static_cast<int64_t>(e) * lineHeight) - s.height;
        drawTextLayout(*s.layout, 0, y, levelBrush(lines[e].type));
    }
    previous_.clear();
}

// --- LogComponent ------------------------------------------------------------

namespace {
const Window::PanelDefaults& defaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::Log);
    return d;
}
}  // namespace

LogComponent::LogComponent()
    : WindowClientRenderTarget(defaults().title, defaults().sectionName, defaults().layout, defaults().separateMode),
      host(this, 200),
      header(host, L"ログ"),
      scrollBar(host, -scrollBarSize(), headerHeight(), scrollBarSize()),
      view(host, *this, 0, headerHeight(), -scrollBarSize(), 0)
{
    contextMenuFlag = true;
    rightButton = true;
    wheelFlag = true;
    scrollBar.lineStep = 3;
    scrollBar.onScroll = [this](Control::ScrollBarControl&, int32_t first) {
        view.top = first;
        updateScroll();
        paint();
    };
    updateScroll();
}

LogComponent::~LogComponent() = default;

std::function<void(const std::wstring&)>& LogComponent::settingDialog()
{
    static std::function<void(const std::wstring&)> dialog;
    return dialog;
}

void LogComponent::updateScroll()
{
    view.top = std::min(view.top, view.totalCount - view.visibleCount);
    const int32_t last = view.totalCount - 1;
    scrollBar.minimum = std::min(last, 0);
    scrollBar.maximum = std::max(last, 0);
    scrollBar.setViewRange(scrollBar.viewStart, scrollBar.viewEnd);
    scrollBar.setViewRange(view.top, view.top + view.visibleCount - 1);
}

void LogComponent::paint()
{
    if (isHidden()) return;
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection section(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    Control::paintHost(host);
}

void LogComponent::resize()
{
    host.updateLayout();
    updateScroll();
}

void LogComponent::wheel(int x, int y, int delta)
{
    scrollBar.wheel(x - scrollBar.controlRect.x, y - scrollBar.controlRect.y, delta);
}

void LogComponent::rightDown(int x, int y)
{
    if (service) service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
    dragStartLine = scrollBar.viewStart;
}

void LogComponent::mouseDrag(int, int dy)
{
    view.top = dragStartLine - dy / view.lineHeight;
    updateScroll();
    paint();
}

std::wstring LogComponent::logText()
{
    std::wstring text;
    Log::LogService* log = logService();
    if (!log) return text;
    std::lock_guard lock(log->mutex());
    const auto& ring = log->viewLines();
    for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
        text += LogViewControl::formatLogText(it->text);
        text += L"\r\n";
    }
    return text;
}

void LogComponent::copyLog()
{
    System::Clipboard::setText(logText());
}

void LogComponent::clearLog()
{
    if (Log::LogService* log = logService()) log->clearViewLines();
    paint();
}

void LogComponent::contextMenu(int, int)
{
    Window::PopupMenu menu;
    menu.insertItem(L"ログをコピー", [this] { copyLog(); });
    menu.insertItem(L"ログをクリア", [this] { clearLog(); });
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        static const std::wstring caption = L"ログの設定";
        auto item = options.insertItem(caption, [] {
            if (auto& dialog = settingDialog()) dialog(caption);
        });
        if (!settingDialog()) item.enable(false);
    }
    createOptionMenu(menu);
    // The chosen command runs once the menu has closed and may rebuild this panel.
    menu.show();
}

void LogComponent::recreateClient()
{
    System::Singleton<LogComponent>::recreateInstance();
}

}  // namespace Component
