#pragma once
// The event, undo and edit services over the registry fixture, and a
// picture of a scene to compare states by.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItem.h"
#include "tests/edit/EditFixture.h"

namespace EditTest {

class ServiceFixture : public EditFixture {
protected:
    ServiceFixture()
    {
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
    }
    ~ServiceFixture() override
    {
        edit.reset();
        undo.reset();
    }

    Edit::Scene& scene() { return *edit->getCurrentScene(); }

    // One scoped change with an undo step.
    void change(const std::function<void(Edit::UpdateSection&, Undo::UndoService&)>& body)
    {
        Edit::UpdateSection section(*edit);
        section.openUndoStep();
        body(section, *undo);
    }

    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
};

// Every object of every layer in list order: identity, place, mid points,
// effects and each item's saved text.
inline std::vector<std::string> picture(const Edit::Scene& scene)
{
    std::vector<std::string> lines;
    for (int32_t l = 0; l < scene.layerCount(); ++l) {
        for (const auto& o : scene.getLayer(l).objects) {
            std::string line = std::to_string(reinterpret_cast<uintptr_t>(o.get())) + " L" + std::to_string(o->layer) +
                               " " + std::to_string(o->start) + ".." + std::to_string(o->end) + " [";
            for (int32_t m : o->midPoints) line += std::to_string(m) + ",";
            line += "]";
            for (const auto& e : o->effects) {
                line += " {" + std::to_string(reinterpret_cast<uintptr_t>(e.get()));
                for (const auto* item : e->items) {
                    // Choice items without their lists (fonts, figures) have no text form here.
                    try {
                        line += "|" + item->toString();
                    } catch (const std::out_of_range&) {
                        line += "|?";
                    }
                }
                line += std::string(e->disable ? "|off" : "") + "}";
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace EditTest
