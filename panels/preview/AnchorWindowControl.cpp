#include "panels/preview/AnchorWindowControl.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "media/Direct2DService.h"
#include "media/resource/ResourceService.h"
#include "platform/math/Matrix.h"
#include "window/controls/ControlPaint.h"

namespace Anchor {

namespace {

using Platform::Draw::Brush;
using Platform::Draw::StrokeStyle;

// Theme brushes by their place in the window's list.
enum AnchorBrush : int {
    brushGridLine = 57,
    brushAnchor = 58,
    brushAnchorLine = 59,
    brushAnchorIn = 60,
    brushAnchorOut = 61,
    brushAnchorSelect = 62,
    brushAnchorHover = 63,
    brushAnchorEdge = 64,
    brushHandleX = 65,
    brushHandleXHover = 68,
};

constexpr int32_t keyPointLast = 99999999;

static_assert(sizeof(Point) == sizeof(Platform::Draw::Point) && alignof(Point) == alignof(Platform::Draw::Point));
// Both are two floats, x then y.
const Platform::Draw::Point* drawPoints(std::span<const Point> s)
{
    return reinterpret_cast<const Platform::Draw::Point*>(s.data());
}

float length(Point p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

Point minus(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}

// Squared distance of c from the line through a and b (from a when they coincide).
float lineDistanceSquared(Point a, Point b, Point c)
{
    const Point d = minus(b, a), e = minus(c, a);
    const float dd = d.x * d.x + d.y * d.y;
    if (dd == 0) return e.x * e.x + e.y * e.y;
    const float cross = d.x * e.y - d.y * e.x;
    return cross * cross / dd;
}

int axisBrush(int32_t flags, int base)
{
    if (flags & AnchorItem::flagAxisX) return base;
    if (flags & AnchorItem::flagAxisY) return base + 1;
    if (flags & AnchorItem::flagAxisZ) return base + 2;
    return -1;
}

// Images 0 .. 4 in the window's image list: grey, green and white video
// camera, scissors with a dotted line, grey scissors.
int imageEntry(int32_t image)
{
    static constexpr int entries[] = {2, 0, 1, 10, 11};
    if (image < 0 || image > 4)
        throw System::makeMessageException("Anchor::AnchorItem::getImageBitmap", "invalid anchor image");
    return entries[image];
}

}  // namespace

AnchorSectionSource& AnchorWindowControl::sectionSource()
{
    static AnchorSectionSource source;
    return source;
}

AnchorWindowControl::AnchorWindowControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                         int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height)
{
    rightButton = true;
    items.reserve(256);
    snapPoints.reserve(256);
    candidates_.reserve(64);
    drawOrder_.reserve(256);
    boxOf_.reserve(256);
    boxes_.reserve(64);
}

AnchorWindowControl::~AnchorWindowControl()
{
    // A drag cut short by a rebuild still ends as one undo step.
    endDrag();
}

Edit::EditService* AnchorWindowControl::editService() const
{
    return Edit::EditService::instance();
}

Undo::UndoService* AnchorWindowControl::undoService() const
{
    Edit::EditService* edit = editService();
    return edit && edit->getUndoService() ? edit->getUndoService() : Undo::UndoService::instance();
}

std::span<const Point> AnchorWindowControl::shapeOf(const AnchorItem& item) const
{
    const size_t i = static_cast<size_t>(&item - anchors.items().data());
    if (i < boxOf_.size() && boxOf_[i] >= 0) return boxes_[static_cast<size_t>(boxOf_[i])];
    return const_cast<AnchorList&>(anchors).screenPoints(item);
}

void AnchorWindowControl::layoutAnchors()
{
    const VideoRect& r = videoRect;
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const float hw = std::max(1.0f, r.right - r.left) / 2, hh = std::max(1.0f, r.bottom - r.top) / 2;
    items.clear();
    snapPoints.clear();
    boxes_.clear();
    boxOf_.assign(anchors.size(), -1);
    float stack = 0;
    for (AnchorItem& item : anchors.items()) {
        if (item.flags & AnchorItem::flagImageButton) {
            const std::span<const Point> p = anchors.points(item);
            const std::span<Point> s = anchors.screenPoints(item);
            if (p.size() >= 2) {
                const float x1 = std::min(r.right, static_cast<float>(controlRect.width));
                const float y0 = std::max(r.top, 0.0f) + stack;
                s[0] = {x1 - p[1].x, y0};
                s[1] = {x1, y0 + p[1].y};
                stack += p[1].y;
            }
        } else {
            layoutItem(item, cx, cy, hw, hh);
        }
        if (item.effect) items.push_back(&item);
        if (item.flags & AnchorItem::flagSnapGuides)
            for (int32_t k = 0; k < item.planePointCount; ++k)
                snapPoints.push_back({item.object.get(), item.planePoints[k].x, item.planePoints[k].y});
    }
    snapPoints.push_back({nullptr, 1, 1});
    snapPoints.push_back({nullptr, -1, -1});
    if (hover || hoverEffect) {
        hover = nullptr;
        for (AnchorItem* candidate : items)
            if (candidate->effect == hoverEffect && candidate->index == hoverIndex && candidate->flags == hoverFlags) {
                hover = candidate;
                break;
            }
        if (!hover) hoverEffect.reset();
    }
}

void AnchorWindowControl::layoutItem(AnchorItem& item, float cx, float cy, float hw, float hh)
{
    const std::span<const Point> p = anchors.points(item);
    const std::span<Point> s = anchors.screenPoints(item);
    if (p.empty() || s.size() != p.size()) return;
    float sx = 0, sy = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        s[i] = {cx + p[i].x * hw, cy - p[i].y * hh};
        sx += s[i].x;
        sy += s[i].y;
    }
    const float n = static_cast<float>(p.size());
    item.screenCenterX = sx / n;
    item.screenCenterY = sy / n;
    const Point centre{item.screenCenterX, item.screenCenterY};

    switch (item.type) {
        case AnchorItem::typeRectangle: {
            const size_t count = s.size();
            bool small = false;
            for (size_t i = 0; i < count && !small; ++i) {
                const Point d = minus(s[i], centre);
                if (d.x * d.x + d.y * d.y < 1) small = true;
                if (lineDistanceSquared(s[(i + count - 1) % count], s[i], centre) < 64) small = true;
            }
            std::span<const Point> shape = s;
            if (small) {
                Point longest{};
                float longestSquared = -1;
                for (size_t i = 0; i < count; ++i) {
                    const Point e = minus(s[i], s[(i + count - 1) % count]);
                    const float l = e.x * e.x + e.y * e.y;
                    if (l > longestSquared) {
                        longestSquared = l;
                        longest = e;
                    }
                }
                std::array<Point, 4> box;
                if (longestSquared < 1) {
                    box = {Point{centre.x - 8, centre.y - 8}, Point{centre.x + 8, centre.y - 8},
                           Point{centre.x + 8, centre.y + 8}, Point{centre.x - 8, centre.y + 8}};
                } else {
                    // Turns the longest edge upright, pads the bounding box
                    // to 16 pixels a side and turns it back.
                    const float theta = std::atan2(longest.x, longest.y);
                    const Platform::Math::Matrix4 turn = Platform::Math::Matrix4::rotationZ(theta);
                    const Platform::Math::Matrix4 back = Platform::Math::Matrix4::rotationZ(-theta);
                    Point lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
                    for (const Point& v : s) {
                        const Platform::Math::Vector4 t = Platform::Math::transform({v.x, v.y, 0, 1}, turn);
                        lo = {std::min(lo.x, t.x), std::min(lo.y, t.y)};
                        hi = {std::max(hi.x, t.x), std::max(hi.y, t.y)};
                    }
                    const float padX = std::max(0.0f, 16 - (hi.x - lo.x)) / 2;
                    const float padY = std::max(0.0f, 16 - (hi.y - lo.y)) / 2;
                    lo = {lo.x - padX, lo.y - padY};
                    hi = {hi.x + padX, hi.y + padY};
                    const Point corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
                    for (int k = 0; k < 4; ++k) {
                        const Platform::Math::Vector4 t =
                            Platform::Math::transform({corners[k].x, corners[k].y, 0, 1}, back);
                        box[static_cast<size_t>(k)] = {t.x, t.y};
                    }
                }
                boxOf_[static_cast<size_t>(&item - anchors.items().data())] = static_cast<int32_t>(boxes_.size());
                boxes_.push_back(box);
                shape = boxes_.back();
            }
            float radius = 0;
            for (const Point& v : shape) radius = std::max(radius, length(minus(v, centre)));
            item.screenRadius = radius;
            break;
        }
        case AnchorItem::typeEdgeHandle: {
            if (s.size() < 3) break;
            const Point a = minus(s[0], s[1]), b = minus(s[0], s[2]);
            for (const Point& v : {a, b}) {
                const float l = length(v);
                if (l < 16 && l > 0) {
                    const float push = (16 - l) / 2 / l;
                    s[0] = {s[0].x + v.x * push, s[0].y + v.y * push};
                }
            }
            break;
        }
        case AnchorItem::typeAxisHandle: {
            if (s.size() < 3) break;
            const float unit = length(minus(s[2], s[0]));
            const Point d = minus(s[1], s[0]);
            s[1] = unit > 0 ? Point{s[0].x + d.x / unit, s[0].y + d.y / unit} : s[0];
            const float l = length(minus(s[1], s[0]));
            item.data2 = {40 / l, 0, 0, 0};
            break;
        }
        default:
            break;
    }
}

bool AnchorWindowControl::hitTestItem(const AnchorItem& item, float x, float y) const
{
    const std::span<const Point> s = shapeOf(item);
    auto within = [&](size_t i, float r2) {
        if (i >= s.size()) return false;
        const float dx = s[i].x - x, dy = s[i].y - y;
        return dx * dx + dy * dy <= r2;
    };
    switch (item.type) {
        case AnchorItem::typeImageButton:
            return s.size() >= 2 && s[0].x <= x && x <= s[1].x && s[0].y <= y && y <= s[1].y;
        case AnchorItem::typeAxisHandle:
            return within(1, 25);
        case AnchorItem::typeEdgeHandle:
            return !s.empty() && std::fabs(s[0].x - x) <= 6 && std::fabs(s[0].y - y) <= 6;
        case AnchorItem::typePoint:
            return within(0, 400);
        case AnchorItem::typeSmallPoint:
            return within(0, 100);
        case AnchorItem::typeLargePoint:
            return within(0, 1296);
        case AnchorItem::typeRectangle: {
            int winding = 0;
            const size_t n = s.size();
            for (size_t i = 0; i < n; ++i) {
                const Point& p = s[(i + n - 1) % n];
                const Point& v = s[i];
                if (p.y <= y && y < v.y) {
                    if ((v.x - p.x) * (y - p.y) / (v.y - p.y) > x - p.x) ++winding;
                } else if (v.y <= y && y < p.y) {
                    if ((v.x - p.x) * (y - p.y) / (v.y - p.y) > x - p.x) --winding;
                }
            }
            return winding != 0;
        }
        default:
            return false;
    }
}

AnchorItem* AnchorWindowControl::hitTest(int32_t x, int32_t y)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    candidates_.clear();
    for (AnchorItem* item : items)
        if (!(item->flags & AnchorItem::flagNoHitTest) && hitTestItem(*item, fx, fy)) candidates_.push_back(item);
    if (candidates_.empty()) return nullptr;
    const Edit::EditService* edit = editService();
    const Edit::Object* focus = edit && edit->getCurrentScene() ? edit->getCurrentScene()->focusObject.get() : nullptr;
    auto distance = [&](const AnchorItem* a) {
        const float dx = a->screenCenterX - fx, dy = a->screenCenterY - fy;
        return dx * dx + dy * dy + 2 * a->screenRadius;
    };
    std::sort(candidates_.begin(), candidates_.end(), [&](const AnchorItem* a, const AnchorItem* b) {
        if (a->type != b->type) return a->type < b->type;
        const float da = distance(a), db = distance(b);
        if (da != db) return da < db;
        const bool fa = focus && a->object.get() == focus, fb = focus && b->object.get() == focus;
        if (fa != fb) return fa;
        return a->index < b->index;
    });
    return candidates_.front();
}

AnchorItem* AnchorWindowControl::findCameraAnchor()
{
    for (AnchorItem* item : items)
        if (item->type == AnchorItem::typeCameraView) return item;
    return nullptr;
}

int AnchorWindowControl::brushFor(const AnchorItem& item) const
{
    if ((item.type == AnchorItem::typeLargePoint || item.type == AnchorItem::typeRectangle) && item.index >= 0 &&
        item.index <= keyPointLast) {
        const AnchorSectionSource& source = sectionSource();
        const int32_t section = source.currentSection ? source.currentSection() : 0;
        const int32_t mode = source.sectionViewMode ? source.sectionViewMode() : 2;
        if (item.index == section) return brushAnchorIn;
        if (mode == 2 && item.index == section + 1) return brushAnchorOut;
    }
    if (item.type == AnchorItem::typeAxisHandle) {
        const int b = axisBrush(item.flags, brushHandleX);
        if (b >= 0) return b;
    }
    return brushAnchor;
}

bool AnchorWindowControl::objectSelected(const AnchorItem& item) const
{
    const Edit::EditService* edit = editService();
    if (!item.object || !edit || !edit->getCurrentScene()) return false;
    const auto& selected = edit->getCurrentScene()->selection.objects;
    return std::find(selected.begin(), selected.end(), item.object) != selected.end();
}

const StrokeStyle* AnchorWindowControl::dashStyle()
{
    if (Resource::ResourceService* resources = Resource::ResourceService::instance())
        return resources->strokeStyles.get(0).get();
    // Without the resource service (tools, tests) the same dash of our own.
    if (!ownDash_) {
        Platform::Draw::StrokeStyleProperties properties;
        properties.dashStyle = Platform::Draw::DashStyle::custom;
        const float dashes[2] = {3, 3};
        Direct2D.factory->createStrokeStyle(properties, dashes, 2, ownDash_);
    }
    return ownDash_.get();
}

void AnchorWindowControl::drawAnchors()
{
    if (anchors.empty() || Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    drawOrder_.clear();
    for (const AnchorItem& item : anchors.items())
        if (!(item.flags & AnchorItem::flagNotDrawn)) drawOrder_.push_back(&item);
    std::sort(drawOrder_.begin(), drawOrder_.end(),
              [](const AnchorItem* a, const AnchorItem* b) { return a->type > b->type; });
    const Edit::EditService* edit = editService();
    const bool hideOthers = edit && const_cast<Edit::EditService*>(edit)->getSettings().mouseHoverHideOtherAnchor != 0;
    const StrokeStyle* dash = dashStyle();
    for (const AnchorItem* item : drawOrder_) {
        const bool position = item->index == AnchorItem::indexWholeObject;
        if (position && (item->flags & AnchorItem::flagSelectable) && objectSelected(*item)) {
            drawItem(*item, *brushes->brush(brushAnchorSelect), 2.2f, nullptr, false);
            continue;
        }
        if (item->flags & AnchorItem::flagHidden) continue;
        if (hideOthers && hover && item->effectKey != hover->effectKey && !(item->flags & AnchorItem::flagImageButton))
            continue;
        drawItem(*item, *brushes->brush(brushFor(*item)), 1.2f, position ? nullptr : dash, false);
    }
    if (hover) {
        int b = axisBrush(hover->type == AnchorItem::typeAxisHandle ? hover->flags : 0, brushHandleXHover);
        if (b < 0)
            b = hover->index == AnchorItem::indexWholeObject && (hover->flags & AnchorItem::flagSelectable) &&
                        objectSelected(*hover)
                    ? brushAnchorSelect
                    : brushAnchorHover;
        drawItem(*hover, *brushes->brush(b), 2.2f, nullptr, true);
    }
}

void AnchorWindowControl::drawItem(const AnchorItem& item, const Brush& brush, float w, const StrokeStyle* style,
                                   bool hovered)
{
    const std::span<const Point> s = shapeOf(item);
    if (s.empty()) return;
    const Brush& edge = *brushes->brush(brushAnchorEdge);
    const Point c = s[0];
    auto coloured = [&]() -> const Brush& {
        colourBrush_.setColor({item.color[0], item.color[1], item.color[2], item.color[3]});
        return colourBrush_;
    };
    switch (item.type) {
        case AnchorItem::typeImageButton: {
            if (s.size() < 2) return;
            if (!hovered) {
                const int entry = imageEntry(item.image);
                drawBitmap(*images->image(entry), s[0].x, s[0].y, s[1].x, s[1].y, 1.0f);
            } else {
                drawRectangle(s[0].x, s[0].y, s[1].x, s[1].y, edge, 2.8f);
                drawRectangle(s[0].x, s[0].y, s[1].x, s[1].y, brush, 2.2f);
            }
            return;
        }
        case AnchorItem::typeCross:
            for (const auto& [b, width] : {std::pair<const Brush*, float>{&edge, 2.8f}, {&brush, 2.2f}}) {
                drawLine(c.x - 8, c.y, c.x + 8, c.y, *b, width);
                drawLine(c.x, c.y - 8, c.x, c.y + 8, *b, width);
                drawCircle(c.x, c.y, 4, *b, width);
            }
            return;
        case AnchorItem::typeColorRing:
            drawCircle(c.x, c.y, 4, edge, 2.8f);
            drawCircle(c.x, c.y, 4, coloured(), 2.2f);
            return;
        case AnchorItem::typeAxisHandle:
            if (s.size() < 2) return;
            drawLine(s[0].x, s[0].y, s[1].x, s[1].y, edge, 2.8f);
            fillCircle(s[1].x, s[1].y, 5.3f, edge);
            drawLine(s[0].x, s[0].y, s[1].x, s[1].y, brush, 2.2f);
            fillCircle(s[1].x, s[1].y, 5.0f, brush);
            return;
        case AnchorItem::typeEdgeHandle:
            if (!hovered) {
                drawRectangle(c.x - 6, c.y - 6, c.x + 6, c.y + 6, edge, w + 0.6f);
                drawRectangle(c.x - 6, c.y - 6, c.x + 6, c.y + 6, brush, w);
            } else {
                fillRectangle(c.x - 6, c.y - 6, c.x + 6, c.y + 6, brush);
            }
            return;
        case AnchorItem::typePoint:
        case AnchorItem::typeSmallPoint:
        case AnchorItem::typeLargePoint: {
            const float r = item.type == AnchorItem::typePoint        ? 20.0f
                            : item.type == AnchorItem::typeSmallPoint ? 10.0f
                                                                      : 36.0f;
            drawCircle(c.x, c.y, r, edge, w + 0.6f);
            drawCircle(c.x, c.y, r, brush, w, style);
            return;
        }
        case AnchorItem::typeRectangle:
            drawPolygon(drawPoints(s), static_cast<int32_t>(s.size()), edge, w + 0.6f, nullptr);
            drawPolygon(drawPoints(s), static_cast<int32_t>(s.size()), brush, w, style);
            return;
        case AnchorItem::typeColorPath:
            for (size_t i = 1; i < s.size(); ++i) {
                drawLine(s[i - 1].x, s[i - 1].y, s[i].x, s[i].y, edge, w + 0.6f);
                drawLine(s[i - 1].x, s[i - 1].y, s[i].x, s[i].y, coloured(), w, style);
            }
            return;
        case AnchorItem::typePath: {
            const Brush& line = *brushes->brush(brushAnchorLine);
            for (size_t i = 1; i < s.size(); ++i) {
                drawLine(s[i - 1].x, s[i - 1].y, s[i].x, s[i].y, edge, 2.8f);
                drawLine(s[i - 1].x, s[i - 1].y, s[i].x, s[i].y, line, 2.2f);
            }
            return;
        }
        case AnchorItem::typeDot:
            fillCircle(c.x, c.y, 3.3f, edge);
            fillCircle(c.x, c.y, 3.0f, brush);
            return;
        case AnchorItem::typeGridLine:
            if (s.size() >= 2) drawLine(s[0].x, s[0].y, s[1].x, s[1].y, *brushes->brush(brushGridLine), 1.0f);
            return;
        default:
            return;
    }
}

}  // namespace Anchor
