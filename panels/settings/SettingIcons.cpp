#include "panels/settings/SettingIcons.h"

namespace Control {

namespace {

using Icon = Media::RenderTarget::Icon;
using Line = Icon::Line;
using Platform::Draw::Point;

Icon makeIcon(const Point* triangle, const Platform::Draw::Rect* rectangle, const Line* lines, int32_t count)
{
    Icon icon;
    icon.triangle = triangle;
    icon.rectangle = rectangle;
    icon.lines = lines;
    icon.lineCount = count;
    return icon;
}

}  // namespace

const Icon& SettingIcons::expanded()
{
    static const Point t[3] = {{0.28f, 0.36f}, {0.72f, 0.36f}, {0.5f, 0.66f}};
    static const Icon icon = makeIcon(t, nullptr, nullptr, 0);
    return icon;
}

const Icon& SettingIcons::collapsed()
{
    static const Point t[3] = {{0.38f, 0.26f}, {0.38f, 0.74f}, {0.68f, 0.5f}};
    static const Icon icon = makeIcon(t, nullptr, nullptr, 0);
    return icon;
}

const Icon& SettingIcons::add()
{
    static const Line l[2] = {{0.5f, 0.22f, 0.5f, 0.78f, 0.1f}, {0.22f, 0.5f, 0.78f, 0.5f, 0.1f}};
    static const Icon icon = makeIcon(nullptr, nullptr, l, 2);
    return icon;
}

const Icon& SettingIcons::lockOn()
{
    static const Platform::Draw::Rect body{0.24f, 0.46f, 0.76f, 0.86f};
    static const Line l[3] = {
        {0.34f, 0.46f, 0.34f, 0.26f, 0.08f}, {0.34f, 0.26f, 0.66f, 0.26f, 0.08f}, {0.66f, 0.26f, 0.66f, 0.46f, 0.08f}};
    static const Icon icon = makeIcon(nullptr, &body, l, 3);
    return icon;
}

const Icon& SettingIcons::lockOff()
{
    // The shackle lifted and open on the left.
    static const Platform::Draw::Rect body{0.24f, 0.46f, 0.76f, 0.86f};
    static const Line l[2] = {{0.5f, 0.18f, 0.82f, 0.18f, 0.08f}, {0.82f, 0.18f, 0.82f, 0.46f, 0.08f}};
    static const Icon icon = makeIcon(nullptr, &body, l, 2);
    return icon;
}

const Icon& SettingIcons::camera()
{
    static const Platform::Draw::Rect body{0.12f, 0.32f, 0.62f, 0.72f};
    static const Point lens[3] = {{0.6f, 0.52f}, {0.9f, 0.3f}, {0.9f, 0.74f}};
    static const Icon icon = makeIcon(lens, &body, nullptr, 0);
    return icon;
}

const Icon& SettingIcons::clipping()
{
    // Two crop corners.
    static const Line l[4] = {{0.3f, 0.12f, 0.3f, 0.7f, 0.09f},
                              {0.3f, 0.7f, 0.88f, 0.7f, 0.09f},
                              {0.12f, 0.3f, 0.7f, 0.3f, 0.09f},
                              {0.7f, 0.3f, 0.7f, 0.88f, 0.09f}};
    static const Icon icon = makeIcon(nullptr, nullptr, l, 4);
    return icon;
}

const Icon& SettingIcons::switchEffect()
{
    // Two arrows the opposite way.
    static const Line l[6] = {{0.18f, 0.34f, 0.82f, 0.34f, 0.08f}, {0.82f, 0.34f, 0.64f, 0.18f, 0.08f},
                              {0.82f, 0.34f, 0.64f, 0.5f, 0.08f},  {0.82f, 0.68f, 0.18f, 0.68f, 0.08f},
                              {0.18f, 0.68f, 0.36f, 0.52f, 0.08f}, {0.18f, 0.68f, 0.36f, 0.84f, 0.08f}};
    static const Icon icon = makeIcon(nullptr, nullptr, l, 6);
    return icon;
}

const Icon& SettingIcons::timeCurve()
{
    // An ease curve over its two axes.
    static const Line l[7] = {{0.16f, 0.14f, 0.16f, 0.84f, 0.06f}, {0.16f, 0.84f, 0.86f, 0.84f, 0.06f},
                              {0.2f, 0.8f, 0.38f, 0.74f, 0.08f},   {0.38f, 0.74f, 0.5f, 0.5f, 0.08f},
                              {0.5f, 0.5f, 0.62f, 0.26f, 0.08f},   {0.62f, 0.26f, 0.82f, 0.2f, 0.08f},
                              {0.82f, 0.2f, 0.82f, 0.2f, 0.14f}};
    static const Icon icon = makeIcon(nullptr, nullptr, l, 7);
    return icon;
}

const Icon& SettingIcons::movementValue()
{
    static const Line l[4] = {{0.16f, 0.34f, 0.84f, 0.34f, 0.06f},
                              {0.16f, 0.66f, 0.84f, 0.66f, 0.06f},
                              {0.34f, 0.24f, 0.34f, 0.44f, 0.14f},
                              {0.64f, 0.56f, 0.64f, 0.76f, 0.14f}};
    static const Icon icon = makeIcon(nullptr, nullptr, l, 4);
    return icon;
}

void IconCheckButtonControl::drawMark()
{
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    const float side = std::min(w, h);
    drawIcon(checked ? onIcon : offIcon, (w - side) / 2, (h - side) / 2, side, side,
             themeBrush(checked ? brushText : brushTextDisable));
}

}  // namespace Control
