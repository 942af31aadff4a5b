#include "effect/EffectItemMaskSelect.h"

#include "core/FileName.h"
#include "core/StringConvert.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemComboFile.h"

namespace Effect {

namespace {

EffectItemMaskSelect::MaskHooks& maskHooks()
{
    static EffectItemMaskSelect::MaskHooks hooks;
    return hooks;
}

}  // namespace

void EffectItemMaskSelect::setMaskHooks(MaskHooks hooks)
{
    maskHooks() = std::move(hooks);
}

void EffectItemMaskSelect::getMaskImage(Render::ObjectContext& context, int32_t width, int32_t height,
                                        std::unique_ptr<Media::ResourceBuffer>& image) const
{
    if (const auto& hook = maskHooks().getMaskImage) hook(*this, context, width, height, image);
}

void EffectItemMaskSelect::preLoad(Render::ObjectContext& context) const
{
    if (const auto& hook = maskHooks().preLoad) hook(*this, context);
}

double EffectItemMaskSelect::getSceneTime(Render::ObjectContext& context) const
{
    const auto& hook = maskHooks().getSceneTime;
    return hook ? hook(*this, context) : 0.0;
}

EffectItemMaskSelect::EffectItemMaskSelect(EffectBase& owner, std::wstring name, int32_t figure,
                                           EffectItemCheck* fitSceneLength)
    : EffectItem(owner, typeMaskSelect, std::move(name)),
      figures(EffectItemFigureSelect::getFigureList()),
      figure(figure),
      fitSceneLength(fitSceneLength)
{
    if (!figures) figures = std::make_shared<SharedList>();
}

void EffectItemMaskSelect::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemMaskSelect>(other, "Effect::EffectItemMaskSelect::copyFrom");
    figure = o.figure;
    scene = o.scene;
    path = o.path;
}

bool EffectItemMaskSelect::isEqual(const EffectItem& other) const
{
    const auto& o = same<EffectItemMaskSelect>(other, "Effect::EffectItemMaskSelect::isEqual");
    return figure == o.figure && scene == o.scene && path == o.path;
}

std::unique_ptr<EffectItem> EffectItemMaskSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemMaskSelect(*this));
}

std::string EffectItemMaskSelect::toString() const
{
    if (scene == -1 && figure == -1) return System::String::wideToUtf8(path);
    if (scene == -1) return System::String::wideToUtf8(figures->getLabel(figure));
    std::wstring name;
    Hooks::findSceneName(scene, name);
    return System::String::wideToUtf8(name);
}

void EffectItemMaskSelect::fromString(std::string_view text)
{
    const std::wstring wide = System::String::utf8ToWide(text);
    if (figures->contains(wide)) {
        figure = figures->validValue(figures->getValue(wide));
        scene = -1;
        path.clear();
        return;
    }
    int32_t id;
    if (Hooks::findSceneId(wide, id)) {
        setScene(id);
        return;
    }
    if (!wide.empty() && (wide.find(L'.') != std::wstring::npos || wide.front() == L'*')) {
        path = wide.front() == L'*' ? wide : System::FileName::expanded(wide);
        figure = -1;
        scene = -1;
    }
}

const std::wstring* EffectItemMaskSelect::getFilePath() const
{
    if (figure != -1 || scene != -1 || path.empty() || path.front() == L'*') return nullptr;
    return &path;
}

void EffectItemMaskSelect::setFilePath(const std::wstring& newPath)
{
    if (newPath.empty()) return;
    path = System::FileName::expanded(newPath);
    figure = -1;
    scene = -1;
}

void EffectItemMaskSelect::setScene(int32_t id)
{
    std::wstring name;
    if (Hooks::findSceneName(id, name)) {
        path.clear();
        scene = id;
        figure = -1;
        return;
    }
    // No such scene: the first figure, when there is one to fall back on.
    if (!figures || figures->entries.empty()) return;
    path.clear();
    scene = -1;
    figure = figures->entries.begin()->first;
}

}  // namespace Effect
