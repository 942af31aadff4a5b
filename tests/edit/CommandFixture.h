#pragma once
// The edit services with a test source of video and sound, answered dialogs
// and boxes, headless key state, and a picture of a scene that also shows
// groups, locks and the focus, to compare states by.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/EditBox.h"
#include "edit/EditCommand.h"
#include "edit/Group.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "tests/edit/ServiceFixture.h"
#include "tests/support/TestSupport.h"

namespace EditTest {

// A source of video and sound that reports its sound tracks and keeps the
// notices the commands send it.
class TestMovie : public Effect::EffectBase {
public:
    static constexpr const char* typeName = "EditTest::TestMovie";
    static inline int32_t tracks = 1;
    static inline std::vector<std::pair<int32_t, int32_t>> notices;  // code, track

    TestMovie() : EffectBase(L"テスト動画", kindInput, 3) {}
    int32_t hasAudio(int32_t selector) override { return selector == 0 ? tracks > 0 : tracks; }
    bool command(NotifyParam& param) override
    {
        notices.emplace_back(param.code, param.track);
        return true;
    }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<TestMovie>(); }

    Effect::EffectItemNumber position{*this, L"位置", 0, 0, 100000, 1};
};

class CommandFixture : public ServiceFixture {
protected:
    CommandFixture()
    {
        effects->registerEffect<TestMovie>();
        TestMovie::tracks = 1;
        TestMovie::notices.clear();
        Platform::Ui::setHeadless(true);
        Platform::Ui::setHeadlessKeyState(0);
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            asked.push_back(text);
            return answer;
        });
        edit->dialogHooks.frameLength = [this](const std::wstring& title, int32_t, int32_t, int32_t& frames) {
            titles.push_back(title);
            shownFrames = frames;
            if (frameAnswer < 0) return false;
            frames = frameAnswer;
            return true;
        };
        edit->hooks.stopPlayer = [this] { ++scopes; };
    }
    ~CommandFixture() override
    {
        Edit::setBoxHook({});
        Platform::Ui::setHeadlessKeyState(0);
        Platform::Ui::setHeadless(false);
    }

    // An object made outside any undo step.
    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end, const wchar_t* effect = L"図形")
    {
        Edit::UpdateSection section(*edit);
        section.updateLayers = true;
        return make(scene(), layer, start, end, effect);
    }
    void select(const std::vector<std::shared_ptr<Edit::Object>>& objects)
    {
        scene().clearSelection();
        for (const auto& o : objects) scene().addSelection(o);
    }
    void focus(const std::shared_ptr<Edit::Object>& object)
    {
        scene().clearSelection();
        scene().focusObject = object;
    }
    void settle()
    {
        Edit::UpdateSection section(*edit);
        section.updateLayers = true;
    }
    size_t steps() { return scene().undoHistory.steps.size(); }
    // Every layer's objects as "layer:start..end" in order.
    std::vector<std::string> places()
    {
        std::vector<std::string> list;
        for (int32_t l = 0; l < scene().layerCount(); ++l)
            for (const auto& o : scene().getLayer(l).objects)
                list.push_back(std::to_string(l) + ":" + std::to_string(o->start) + ".." + std::to_string(o->end));
        return list;
    }

    // The output's X of an object made of a source and its output.
    static Effect::EffectItemNumber& outputX(Edit::Object& object)
    {
        return *static_cast<Effect::EffectItemNumber*>(object.effects.at(1)->items.at(0));
    }
    // The linear movement with one value per key point of the object.
    void setLinear(Edit::Object& object, Effect::EffectItemNumber& number)
    {
        number.setMovement(effects->findMovement(L"直線移動").getMovement());
        number.resizeValues(object.midPointCount() + 2);
    }

    std::vector<std::wstring> asked;
    int answer = Platform::Ui::IdOk;
    std::vector<std::wstring> titles;
    int32_t frameAnswer = -1;
    int32_t shownFrames = -1;
    int scopes = 0;
};

// The picture of the scene with each object's group (numbered in order of
// appearance) and its effects' lock flags.
inline std::vector<std::string> fullPicture(const Edit::Scene& scene)
{
    std::vector<std::string> lines = picture(scene);
    std::map<const Edit::Group*, int> groups;
    size_t i = 0;
    for (int32_t l = 0; l < scene.layerCount(); ++l) {
        for (const auto& o : scene.getLayer(l).objects) {
            std::string& line = lines[i++];
            if (o->group)
                line += " g" + std::to_string(groups.try_emplace(o->group.get(), groups.size() + 1).first->second);
            for (const auto& e : o->effects) line += e->lock ? " lock" : "";
        }
    }
    return lines;
}

}  // namespace EditTest
