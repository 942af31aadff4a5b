// The dock layout of the window service: panels keep four fractions of the
// dock area and an area number; every layout normalises them, shares the
// dock between the areas in proportion and stacks each area's panels, so
// that they tile the dock without gaps. Separators between panels drag
// every panel along their line, or exchange two panels of one area.
#include <algorithm>
#include <cmath>

#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"
#include "window/WindowService.h"

namespace Window {

using namespace Platform::Ui;

namespace {

constexpr float tolerance = 0.0001f;
constexpr double minimumExtent = 0.001;
constexpr int dragMinimum = 24;

enum Edge { edgeLeft = 0, edgeTop = 1, edgeRight = 2, edgeBottom = 3 };
enum Brush { brushBackground = 0, brushWindowBorder = 1, brushWindowSeparator = 2, brushBorderFocus = 7 };

bool same(float a, float b)
{
    return std::fabs(a - b) < tolerance;
}

// Until the settings service has run, the style file's defaults.
int32_t separatorSize()
{
    return System::getInstance<Setting::SettingService>() ? Global::windowSeparatorSize : 5;
}

int32_t footerSize()
{
    return System::getInstance<Setting::SettingService>() ? Global::footerHeight : 24;
}

// Left and right areas stack their panels top to bottom, the others side by side.
bool vertical(int32_t area)
{
    return area == 0 || area == 1;
}

int stripHeightOf(const WindowClient& c)
{
    return c.groupTab ? c.groupTab->stripHeight() : 0;
}

Platform::Draw::Rect box(float left, float top, float right, float bottom)
{
    return {left, top, right, bottom};
}

}  // namespace

void WindowService::registerClient(WindowClient& client)
{
    const std::wstring key = client.getRawTitle();
    const auto it = clients_.find(key);
    if (it != clients_.end()) {
        it->second.client = &client;
        return;
    }
    const int32_t order = static_cast<int32_t>(clients_.size());
    clients_.emplace(key, WindowClientReference{&client, order});
}

void WindowService::unregisterClient(WindowClient& client)
{
    const auto it = clients_.find(client.getRawTitle());
    if (it != clients_.end() && it->second.client == &client) it->second.client = nullptr;
    docked_.erase(std::remove(docked_.begin(), docked_.end(), &client), docked_.end());
    dragGroup_.erase(std::remove(dragGroup_.begin(), dragGroup_.end(), &client), dragGroup_.end());
}

void WindowService::appendDocked(WindowClient& client)
{
    docked_.push_back(&client);
}

std::vector<WindowClient*> WindowService::visibleInArea(int32_t area) const
{
    std::vector<WindowClient*> list;
    for (WindowClient* c : docked_)
        if (!c->isHidden() && c->layout.area == area) list.push_back(c);
    const int key = vertical(area) ? edgeTop : edgeLeft;
    std::stable_sort(list.begin(), list.end(),
                     [key](const WindowClient* a, const WindowClient* b) { return a->edge(key) < b->edge(key); });
    return list;
}

void WindowService::resize(int32_t width, int32_t height)
{
    Media::RenderTargetWindow::resize(width, height);
    DrawSection section(*this, 0, 0, width, height);
    const int32_t s = separatorSize();
    dockWidth_ = width + s - 2;
    dockHeight_ = height + s - footerSize();
    updateDockLayout();
}

void WindowService::updateWindowLayout()
{
    const WindowRect client = getClientRect(manager_);
    resize(client.width, client.height);
    for (const auto& [title, ref] : clients_) {
        WindowClient* c = ref.client;
        if (!c || !c->floatingFrame) continue;
        const Hwnd frame = c->floatingFrame->getWindow();
        if (!c->isHidden()) {
            if (!isWindowVisible(frame)) showWindow(frame, SwShow);
            c->updateLayout(false);
        } else if (isWindowVisible(frame)) {
            showWindow(frame, SwHide);
        }
    }
}

void WindowService::distribute()
{
    for (WindowClient* c : docked_) {
        WindowClientLayoutValues& l = c->layout;
        l.left = std::clamp(l.left, 0.0f, 0.999f);
        l.top = std::clamp(l.top, 0.0f, 0.999f);
        l.right = l.right > 1 ? 1.0f : std::max(l.right, l.left);
        l.bottom = l.bottom > 1 ? 1.0f : std::max(l.bottom, l.top);
    }
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool set = false;
        void add(const WindowClientLayoutValues& l)
        {
            if (!set) {
                *this = {l.left, l.top, l.right, l.bottom, true};
                return;
            }
            left = std::min<double>(left, l.left);
            top = std::min<double>(top, l.top);
            right = std::max<double>(right, l.right);
            bottom = std::max<double>(bottom, l.bottom);
        }
        bool flat() const { return !set || right - left <= 0 || bottom - top <= 0; }
    };
    Box free{0, 0, 1, 1, true};
    for (int32_t area = 0; area <= 4; ++area) {
        areaScratch_.clear();
        Box a, b;
        for (WindowClient* c : docked_) {
            if (c->isHidden()) continue;
            if (c->layout.area == area) {
                areaScratch_.push_back(c);
                a.add(c->layout);
            } else if (c->layout.area > area) {
                b.add(c->layout);
            }
        }
        if (areaScratch_.empty()) continue;
        if (a.flat()) a = {0, 0, minimumExtent, minimumExtent, true};
        if (b.flat()) b = {0, 0, 0, 0, true};
        Box r = free;
        auto share = [](double span, double mine, double later) {
            mine = std::max(mine, 0.0);
            later = std::max(later, 0.0);
            return later == 0 ? span : span * mine / (mine + later);
        };
        switch (area) {
            case 0: {
                const double w = share(free.right - free.left, a.right - a.left, b.right - b.left);
                r.right = free.left + w;
                free.left += w;
                break;
            }
            case 1: {
                const double w = share(free.right - free.left, a.right - a.left, b.right - b.left);
                r.left = free.right - w;
                free.right -= w;
                break;
            }
            case 2: {
                const double h = share(free.bottom - free.top, a.bottom - a.top, b.bottom - b.top);
                r.bottom = free.top + h;
                free.top += h;
                break;
            }
            case 3: {
                const double h = share(free.bottom - free.top, a.bottom - a.top, b.bottom - b.top);
                r.top = free.bottom - h;
                free.bottom -= h;
                break;
            }
            default:
                break;
        }
        const bool v = vertical(area);
        const int nearKey = v ? edgeTop : edgeLeft, farKey = v ? edgeBottom : edgeRight;
        sortScratch_.clear();
        double total = 0;
        for (WindowClient* c : areaScratch_) {
            sortScratch_.emplace_back(c->edge(nearKey) + c->edge(farKey), c);
            total += std::max<double>(c->edge(farKey) - c->edge(nearKey), minimumExtent);
        }
        std::sort(sortScratch_.begin(), sortScratch_.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        const double base = v ? r.top : r.left;
        const double span = v ? r.bottom - r.top : r.right - r.left;
        double before = 0;
        for (const auto& [centre, c] : sortScratch_) {
            const double weight = std::max<double>(c->edge(farKey) - c->edge(nearKey), minimumExtent);
            const float start = static_cast<float>(base + span * before / total);
            before += weight;
            const float end = static_cast<float>(base + span * before / total);
            WindowClientLayoutValues& l = c->layout;
            if (v) {
                l.left = static_cast<float>(r.left);
                l.right = static_cast<float>(r.right);
                l.top = start;
                l.bottom = end;
            } else {
                l.top = static_cast<float>(r.top);
                l.bottom = static_cast<float>(r.bottom);
                l.left = start;
                l.right = end;
            }
        }
    }
}

void WindowService::updateDockLayout()
{
    distribute();
    for (WindowClient* c : docked_) {
        // A hidden panel is only parked.
        c->updateLayout(false);
        if (c->isHidden()) continue;
        if (c->groupTab) {
            c->groupTab->host.updateLayout();
            c->groupTab->control.paint();
        }
    }
    paintSeparators();
}

void WindowService::paintDock()
{
    for (WindowClient* c : docked_) {
        if (c->isHidden()) continue;
        c->paint();
        if (c->groupTab) c->groupTab->control.paint();
    }
    // The footer's place until it paints itself.
    if (hooks.paint) hooks.paint();
    paintSeparators();
}

void WindowService::paintSeparators()
{
    if (!target) return;
    const float W = static_cast<float>(dockWidth_), H = static_cast<float>(dockHeight_);
    const int32_t s = separatorSize();
    const float sf = static_cast<float>(s);
    bool any = false;
    for (const WindowClient* c : docked_) any = any || !c->isHidden();
    if (!any) {
        target->fillRectangle(box(1, 0, W - sf + 1, H - sf), *brush(brushBackground));
        // Stroked half a pixel inside, so that the line covers whole pixels.
        target->drawRectangle(box(0.5f, -0.5f, W - sf + 1.5f, H - sf + 0.5f), *brush(brushWindowBorder), 1, nullptr);
    }
    const auto& separator = *brush(brushWindowSeparator);
    for (const WindowClient* c : docked_) {
        if (c->isHidden()) continue;
        const MouseRect& r = c->clientRect;
        const int t = stripHeightOf(*c);
        if (r.x + r.width + s < dockWidth_)
            target->fillRectangle(box(static_cast<float>(r.x + r.width), static_cast<float>(r.y - t),
                                      static_cast<float>(r.x + r.width + s), static_cast<float>(r.y + r.height)),
                                  separator);
        if (r.y + r.height + s < dockHeight_)
            target->fillRectangle(box(static_cast<float>(r.x), static_cast<float>(r.y + r.height),
                                      static_cast<float>(r.x + r.width + s), static_cast<float>(r.y + r.height + s)),
                                  separator);
    }
    const bool dragging = mouse_.isDrag() && mouse_.getPressed() == this;
    for (WindowClient* c : docked_) {
        if (c->isHidden()) continue;
        const MouseRect& r = c->clientRect;
        const float t = static_cast<float>(stripHeightOf(*c));
        const bool inGroup = dragging && std::find(dragGroup_.begin(), dragGroup_.end(), c) != dragGroup_.end();
        const auto& pen = *brush(inGroup ? brushBorderFocus : brushWindowBorder);
        target->drawRectangle(box(static_cast<float>(r.x) - 0.5f, static_cast<float>(r.y) - t - 0.5f,
                                  static_cast<float>(r.x + r.width) + 0.5f, static_cast<float>(r.y + r.height) + 0.5f),
                              pen, 1, nullptr);
    }
}

// ---- making room and groups --------------------------------------------------

void WindowService::dockWindow(WindowClient& client)
{
    WindowClientLayoutValues& p = client.layout;
    const int32_t area = p.area;
    bool areaShows = false;
    double g = 0, h = 0, acrossStart = 0, acrossEnd = 0;
    const bool v = vertical(area);
    const int nearKey = v ? edgeTop : edgeLeft, farKey = v ? edgeBottom : edgeRight;
    const int acrossNear = v ? edgeLeft : edgeTop, acrossFar = v ? edgeRight : edgeBottom;
    for (WindowClient* c : docked_) {
        if (c == &client || c->isHidden() || c->layout.area != area) continue;
        if (!areaShows) {
            g = c->edge(nearKey);
            h = c->edge(farKey);
            acrossStart = c->edge(acrossNear);
            acrossEnd = c->edge(acrossFar);
            areaShows = true;
            continue;
        }
        g = std::min<double>(g, c->edge(nearKey));
        h = std::max<double>(h, c->edge(farKey));
        acrossStart = std::min<double>(acrossStart, c->edge(acrossNear));
        acrossEnd = std::max<double>(acrossEnd, c->edge(acrossFar));
    }
    if (areaShows) {
        client.edge(acrossNear) = static_cast<float>(acrossStart);
        client.edge(acrossFar) = static_cast<float>(acrossEnd);
        const double L = std::max(h - g, minimumExtent);
        const double x = std::max<double>(client.edge(farKey) - client.edge(nearKey), minimumExtent);
        const double k = (L - x) / L;
        if (k <= 0) return;
        const double centre = client.edge(nearKey) + client.edge(farKey);
        for (WindowClient* c : docked_) {
            if (c == &client || c->isHidden() || c->layout.area != area) continue;
            const bool before = c->edge(nearKey) + c->edge(farKey) < centre;
            const double to = before ? g : h;
            for (int key : {nearKey, farKey}) c->edge(key) = static_cast<float>(to + (c->edge(key) - to) * k);
        }
        return;
    }
    if (area == 4) return;
    const double w = std::max<double>(p.right - p.left, minimumExtent);
    const double ht = std::max<double>(p.bottom - p.top, minimumExtent);
    const double k = v ? 1 - w : 1 - ht;
    if (k <= 0) return;
    // Toward the side opposite the area.
    const double to = area == 0 || area == 2 ? 1 : 0;
    const int first = v ? edgeLeft : edgeTop, second = v ? edgeRight : edgeBottom;
    for (WindowClient* c : docked_) {
        if (c == &client || c->isHidden()) continue;
        for (int key : {first, second}) c->edge(key) = static_cast<float>(to + (c->edge(key) - to) * k);
    }
}

void WindowService::swapGroupWindow(WindowClient& client)
{
    for (WindowClient* c : std::vector<WindowClient*>(docked_)) {
        if (c == &client || c->isHidden() || !c->isGrouped() || c->layout.area != client.layout.area) continue;
        for (int key = 0; key < 4; ++key) client.edge(key) = c->edge(key);
        c->setVisible(false);
    }
}

void WindowService::setWindowGroup(WindowClient& client, bool grouped)
{
    if (grouped) {
        client.layout.group += 10000;
    } else {
        client.layout.group = 0;
        if (client.isHidden()) client.setVisible(true);
    }
    std::vector<WindowClient*> members;
    for (WindowClient* c : docked_)
        if (c->isGrouped() && c->layout.area == client.layout.area) members.push_back(c);
    if (grouped) {
        if (client.isHidden()) client.setVisible(true);
        for (WindowClient* c : members)
            if (c != &client && !c->isHidden()) c->setVisible(false);
    } else if (!members.empty() &&
               std::none_of(members.begin(), members.end(), [](WindowClient* c) { return !c->isHidden(); })) {
        members.front()->setVisible(true);
    }
    const WindowRect r = getClientRect(manager_);
    resize(r.width, r.height);
}

void WindowService::showWindowClient(WindowClient& client)
{
    if (!client.isHidden()) return;
    if (!client.isFloating()) {
        if (client.isGrouped())
            swapGroupWindow(client);
        else
            dockWindow(client);
    }
    client.setVisible(true);
    updateWindowLayout();
}

// ---- separators ------------------------------------------------------------

bool WindowService::hitSeparator(int px, int py)
{
    dragGroup_.clear();
    distanceScratch_.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(docked_.size()); ++i) {
        const WindowClient* c = docked_[static_cast<size_t>(i)];
        const MouseRect& r = c->clientRect;
        const int d = c->isHidden() ? 65536
                                    : std::max(std::max(r.x - px, px - (r.x + r.width)),
                                               std::max(r.y - py, py - (r.y + r.height)));
        distanceScratch_.emplace_back(d, i);
    }
    if (distanceScratch_.size() < 2) return false;
    std::sort(distanceScratch_.begin(), distanceScratch_.end());
    const int32_t s = separatorSize();
    if (distanceScratch_[0].first > s || distanceScratch_[1].first > s) return false;
    WindowClient* f = docked_[static_cast<size_t>(distanceScratch_[0].second)];
    WindowClient* g = docked_[static_cast<size_t>(distanceScratch_[1].second)];
    auto take = [this](uint8_t orientation, float position, WindowClient* before, WindowClient* after) {
        dragOrientation_ = orientation;
        dragPosition_ = position;
        dragGroup_.push_back(before);
        dragGroup_.push_back(after);
        return true;
    };
    if (same(f->layout.right, g->layout.left)) return take(0, f->layout.right, f, g);
    if (same(f->layout.bottom, g->layout.top)) return take(1, f->layout.bottom, f, g);
    if (same(g->layout.right, f->layout.left)) return take(0, g->layout.right, g, f);
    if (same(g->layout.bottom, f->layout.top)) return take(1, g->layout.bottom, g, f);
    return false;
}

bool WindowService::collectSeparatorLine()
{
    if (dragGroup_.size() != 2) return false;
    WindowClient* before = dragGroup_[0];
    WindowClient* after = dragGroup_[1];
    const bool vLine = dragOrientation_ == 0;
    before->nearEdge = vLine ? edgeRight : edgeBottom;
    before->farEdge = vLine ? edgeLeft : edgeTop;
    after->nearEdge = vLine ? edgeLeft : edgeTop;
    after->farEdge = vLine ? edgeRight : edgeBottom;
    // Along the line: toward smaller coordinates the ends are the top (left)
    // edges, toward larger ones the bottom (right) edges.
    for (const bool toSmaller : {true, false}) {
        const int endKey = vLine ? (toSmaller ? edgeTop : edgeBottom) : (toSmaller ? edgeLeft : edgeRight);
        const int backKey = vLine ? (toSmaller ? edgeBottom : edgeTop) : (toSmaller ? edgeRight : edgeLeft);
        auto beyond = [&](const WindowClient* from, int nearKey) -> WindowClient* {
            for (WindowClient* c : docked_) {
                if (c == from || c->isHidden()) continue;
                if (same(c->edge(nearKey), dragPosition_) && same(c->edge(backKey), from->edge(endKey))) return c;
            }
            return nullptr;
        };
        WindowClient* q = before;
        WindowClient* p = after;
        for (;;) {
            const float eq = q->edge(endKey), ep = p->edge(endKey);
            if (same(eq, ep)) {
                WindowClient* qn = beyond(q, before->nearEdge);
                WindowClient* pn = beyond(p, after->nearEdge);
                if (!qn || !pn || (qn->layout.area != q->layout.area && pn->layout.area != p->layout.area)) break;
            }
            bool extendBefore;
            if (same(eq, ep))
                extendBefore = !toSmaller;
            else
                extendBefore = toSmaller ? eq > ep : eq < ep;
            WindowClient* from = extendBefore ? q : p;
            WindowClient* next = beyond(from, extendBefore ? before->nearEdge : after->nearEdge);
            if (!next || std::find(dragGroup_.begin(), dragGroup_.end(), next) != dragGroup_.end()) return false;
            next->nearEdge = extendBefore ? before->nearEdge : after->nearEdge;
            next->farEdge = extendBefore ? before->farEdge : after->farEdge;
            dragGroup_.push_back(next);
            (extendBefore ? q : p) = next;
        }
    }
    return true;
}

void WindowService::mouseMove(int x, int y)
{
    if (hitSeparator(x, y))
        mouse_.cursor.wanted = dragOrientation_ == 1 ? &WindowMouseService::sizeNS : &WindowMouseService::sizeWE;
}

void WindowService::leftDown(int x, int y)
{
    if (!hitSeparator(x, y) || !collectSeparatorLine()) {
        dragGroup_.clear();
        return;
    }
    mouse_.beginDrag(x, y, dragOrientation_ == 1 ? &WindowMouseService::sizeNS : &WindowMouseService::sizeWE);
    DrawSection section(*this, 0, 0, area_.width, area_.height);
    paintSeparators();
}

void WindowService::pressCancel()
{
    if (dragGroup_.empty()) return;
    dragGroup_.clear();
    DrawSection section(*this, 0, 0, area_.width, area_.height);
    paintSeparators();
}

void WindowService::mouseDrag(int dx, int dy)
{
    if (dragGroup_.empty()) return;
    moveSeparator(dragOrientation_ == 0 ? dx : dy);
}

void WindowService::moveSeparator(int displacement)
{
    const double D = dragOrientation_ == 0 ? dockWidth_ : dockHeight_;
    if (D <= 0) return;
    const double e = dragMinimum / D, c = displacement / D;
    double n = dragPosition_ + c;
    WindowMouseService::CursorResource* sizeCursor =
        dragOrientation_ == 1 ? &WindowMouseService::sizeNS : &WindowMouseService::sizeWE;
    if (dragGroup_.size() == 2 && dragGroup_[0]->layout.area == dragGroup_[1]->layout.area) {
        WindowClient* a = dragGroup_[0];
        WindowClient* b = dragGroup_[1];
        const double farA = a->edge(a->farEdge), farB = b->edge(b->farEdge);
        const bool past = c < 0 ? n < farA + e : n > farB - e;
        if (!past) {
            mouse_.cursor.wanted = sizeCursor;
        } else {
            mouse_.cursor.wanted =
                dragOrientation_ == 1 ? &WindowMouseService::swapPanels : &WindowMouseService::swapGroups;
            if (c < 0 ? n < farA : n > farB) exchangePanels(c < 0);
            return;
        }
    }
    for (const WindowClient* p : dragGroup_) {
        const double f = p->edge(p->farEdge);
        if (c < 0 && f < dragPosition_) n = std::max(n, f + e);
        if (c > 0 && f > dragPosition_) n = std::min(n, f - e);
    }
    double move = n - dragPosition_;
    if ((c < 0 && move > 0) || (c > 0 && move < 0)) move = 0;
    if (move == 0) return;
    for (WindowClient* p : dragGroup_) p->edge(p->nearEdge) = static_cast<float>(dragPosition_ + move);
    DrawSection section(*this, 0, 0, area_.width, area_.height);
    updateDockLayout();
}

void WindowService::exchangePanels(bool backward)
{
    WindowClient* a = dragGroup_[0];
    WindowClient* b = dragGroup_[1];
    const std::vector<WindowClient*> order = visibleInArea(a->layout.area);
    WindowClient* next = nullptr;
    if (!backward) {
        const auto it = std::find(order.begin(), order.end(), b);
        if (it == order.end() || it + 1 == order.end()) return;
        next = *(it + 1);
    }
    for (WindowClient* p : dragGroup_) p->edge(p->nearEdge) = dragPosition_;
    WindowClient* x = backward ? a : b;
    WindowClient* y = backward ? b : next;
    for (int key = 0; key < 4; ++key) std::swap(x->edge(key), y->edge(key));
    DrawSection section(*this, 0, 0, area_.width, area_.height);
    updateDockLayout();
    // The drag goes on along the separator between the two exchanged panels.
    const MouseRect& r = (backward ? b : next)->clientRect;
    const int half = separatorSize() / 2;
    const int px = dragOrientation_ == 0 ? r.x + r.width + half : r.x + r.width / 2;
    const int py = dragOrientation_ == 0 ? r.y + r.height / 2 : r.y + r.height + half;
    const bool kept = hitSeparator(px, py) && collectSeparatorLine() && dragGroup_.size() == 2 &&
                      dragGroup_[0]->layout.area == dragGroup_[1]->layout.area;
    if (kept) {
        mouse_.beginDrag(px, py, mouse_.cursor.wanted);
        mouse_.beginClick();
    } else {
        dragGroup_.clear();
        pressed = false;
        cancelDrag();
        mouse_.cursor.wanted = mouse_.cursor.defaultCursor;
    }
    paintSeparators();
}

}  // namespace Window
