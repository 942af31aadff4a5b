#pragma once
// An anchor layer in a panel of the headless main window over the edit and
// undo services.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "media/ImageService.h"
#include "panels/preview/AnchorWindowControl.h"
#include "render/AnchorEvent.h"
#include "tests/panels/preview/RecordingEffect.h"
#include "tests/window/ControlFixture.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/LayoutControl.h"

namespace PreviewTest {

class TestAnchorControl : public Anchor::AnchorWindowControl {
public:
    using AnchorWindowControl::AnchorWindowControl;
    using AnchorWindowControl::brushFor;
    void paint() override
    {
        ++paints;
        if (Control::nothingVisible(*this)) return;
        {
            Control::PaintSection section(*this);
            fillBackground(*brushes->brush(71));
        }
        drawAnchors();
    }
    int paints = 0;
};

class AnchorFixture : public ControlTest::ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        System::acquireInstance<Media::ImageService>();
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(nullptr, undo.get());
        undo->setEditService(edit.get());
        layout = std::make_unique<Control::LayoutControl>(*host, 0, 0, 0, 0);
        control = std::make_unique<TestAnchorControl>(*layout, 0, 0, 0, 0);
        host->updateLayout();
        control->videoRect = {0, 0, static_cast<float>(control->controlRect.width),
                              static_cast<float>(control->controlRect.height)};
    }
    void TearDown() override
    {
        control.reset();
        layout.reset();
        edit.reset();
        undo.reset();
        effects.reset();
        System::releaseInstance<Media::ImageService>();
        ControlFixture::TearDown();
    }

    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    std::shared_ptr<Edit::Object> object(int32_t layer)
    {
        auto& o = scene().createObject(layer, 0, 100);
        scene().updateLayers();
        return o;
    }

    // NDC of a control pixel.
    Anchor::Point ndc(float px, float py) const
    {
        const Anchor::VideoRect& r = control->videoRect;
        const float hw = std::max(1.0f, r.right - r.left) / 2, hh = std::max(1.0f, r.bottom - r.top) / 2;
        return {(px - (r.left + r.right) / 2) / hw, ((r.top + r.bottom) / 2 - py) / hh};
    }
    // An item with points given in control pixels.
    Anchor::AnchorItem& item(int32_t type, std::vector<Anchor::Point> pixels,
                             const std::shared_ptr<Effect::EffectBase>& effect = nullptr,
                             const std::shared_ptr<Edit::Object>& owner = nullptr, int32_t index = 0, int32_t flags = 0)
    {
        for (auto& p : pixels) p = ndc(p.x, p.y);
        Anchor::AnchorItem& it = control->anchors.addItem(type, pixels);
        it.effect = effect;
        it.effectKey = effect.get();
        it.object = owner;
        it.index = index;
        it.flags = flags;
        return it;
    }
    // Pixel of the control in 0xRRGGBB.
    uint32_t colourAt(int x, int y) { return in(*control, x, y) & 0xFFFFFF; }
    // Whether a ring of that radius round the point shows the colour
    // somewhere (dashed rings have gaps), within a tolerance per channel.
    bool ringShows(int x, int y, int radius, uint32_t colour)
    {
        for (int a = 0; a < 16; ++a) {
            const double t = a * 3.14159265 / 8;
            const uint32_t c = colourAt(x + static_cast<int>(std::lround(radius * std::cos(t))),
                                        y + static_cast<int>(std::lround(radius * std::sin(t))));
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((c >> shift) & 0xFF) -
                                        static_cast<int>((colour >> shift) & 0xFF)) < 40;
            if (near) return true;
        }
        return false;
    }

    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Control::LayoutControl> layout;
    std::unique_ptr<TestAnchorControl> control;
};

}  // namespace PreviewTest
