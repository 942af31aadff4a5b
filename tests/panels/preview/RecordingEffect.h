#pragma once
// An effect that records the anchor events it is sent and moves a number
// item by the drag, so that a drag leaves an undo step.
#include <memory>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "render/AnchorEvent.h"

namespace PreviewTest {

class RecordingEffect : public Effect::EffectBase {
public:
    explicit RecordingEffect(uint8_t kind = kindFilter)
        : EffectBase(L"記録", kind, mediaVideo), x(*this, L"X", 0, -100000, 100000, 1)
    {
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override
    {
        events.push_back(event);
        if (event.code == Anchor::AnchorEvent::codeDrag || event.code == Anchor::AnchorEvent::codeDragRight)
            x.setValue(event.lastX, 0);
        return event.code == Anchor::AnchorEvent::codeDoubleClick && handlesDoubleClick;
    }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<RecordingEffect>(); }
    std::wstring getDisplayName() override { return L"記録"; }

    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> c;
        for (const auto& e : events) c.push_back(e.code);
        return c;
    }

    Effect::EffectItemNumber x;
    std::vector<Anchor::AnchorEvent> events;
    bool handlesDoubleClick = false;
};

}  // namespace PreviewTest
