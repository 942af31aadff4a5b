#include "effect/BuiltinEffects.h"

#include <algorithm>
#include <array>

#include "effect/BuiltinCatalogue.h"

#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemYUV.h"
#include "effect/EffectService.h"
#include "effect/MovementDirectory.h"
#include "effect/RegistryHooks.h"

namespace Effect {
namespace {

using Catalogue::ItemKind;
using Catalogue::ItemSpec;

using SharedList = EffectItemSelect::SharedList;

// The choice lists of the built-in selects: built once, shared by every
// item that uses them. The figure list is the drawing resources' one once
// they have installed it.
std::shared_ptr<const SharedList> sharedList(Catalogue::ChoiceList list)
{
    if (list == Catalogue::ChoiceList::FigureList)
        if (auto figures = EffectItemFigureSelect::getFigureList()) return figures;
    if (auto transitions = EffectItemSelect::getTransitionList()) {
        if (list == Catalogue::ChoiceList::TransitionList) return transitions;
        // The thirteen scene changes, then each wipe as 13 plus its index.
        if (list == Catalogue::ChoiceList::SceneChangeType) {
            static std::shared_ptr<const SharedList> madeFrom, combined;
            if (madeFrom != transitions) {
                auto made = std::make_shared<SharedList>();
                for (const Catalogue::Choice& c : Catalogue::choices(list)) made->addEntry(c.value, c.text);
                const int32_t builtin = static_cast<int32_t>(Catalogue::choices(list).size());
                for (const auto& [value, label] : transitions->entries) made->addText(builtin + value, label);
                made->updateIndex();
                combined = std::move(made);
                madeFrom = transitions;
            }
            return combined;
        }
    }
    static std::array<std::shared_ptr<const SharedList>, 32> lists;
    auto& slot = lists[static_cast<size_t>(list)];
    if (!slot) {
        auto made = std::make_shared<SharedList>();
        for (const Catalogue::Choice& c : Catalogue::choices(list)) made->addEntry(c.value, c.text);
        slot = std::move(made);
    }
    return slot;
}

std::unique_ptr<EffectItem> makeItem(EffectBase& owner, const ItemSpec& entry,
                                     const std::vector<std::unique_ptr<EffectItem>>& before)
{
    const int32_t whole = static_cast<int32_t>(entry.value);
    std::unique_ptr<EffectItem> item;
    switch (entry.kind) {
        case ItemKind::Number:
        case ItemKind::PlayPosition:
        case ItemKind::LayerObject: {
            std::unique_ptr<EffectItemNumber> number;
            if (entry.kind == ItemKind::LayerObject)
                number = std::make_unique<EffectItemLayerObject>(owner, entry.name, entry.value, entry.minimum,
                                                                 entry.maximum, entry.step);
            else
                number = std::make_unique<EffectItemNumber>(
                    owner, entry.name, entry.value, entry.minimum, entry.maximum, entry.step,
                    entry.kind == ItemKind::PlayPosition ? EffectItem::typePlayPosition : EffectItem::typeNumber);
            number->label = entry.zeroText;
            if (entry.playRange) {
                // The play range: two values, both 0 (the whole media from its start).
                if (MovementBase* range = MovementDirectory::movieRange()) number->setMovement(*range);
                number->movementMenuHook = [](std::vector<MovementDefine*>& list) {
                    EffectService* service = EffectService::instance();
                    if (!service) return;
                    try {
                        MovementDefine* range = &service->findMovement(L"再生範囲");
                        if (std::find(list.begin(), list.end(), range) == list.end()) list.push_back(range);
                    } catch (const std::exception&) {
                    }
                };
            }
            item = std::move(number);
            break;
        }
        case ItemKind::NumberGroup: {
            std::vector<EffectItemNumber*> members;
            for (size_t i = before.size() - static_cast<size_t>(entry.groupSize); i < before.size(); ++i)
                members.push_back(static_cast<EffectItemNumber*>(before[i].get()));
            item = std::make_unique<EffectItemNumberGroup>(owner, entry.name, std::move(members), whole != 0);
            break;
        }
        case ItemKind::Integer:
        case ItemKind::HiddenInteger: {
            auto integer = std::make_unique<EffectItemInteger>(
                owner, entry.name, whole, static_cast<int32_t>(entry.minimum), static_cast<int32_t>(entry.maximum),
                entry.kind == ItemKind::HiddenInteger ? EffectItem::typeStoredInteger : EffectItem::typeInteger);
            integer->label = entry.zeroText;
            item = std::move(integer);
            break;
        }
        case ItemKind::Scene:
            item = std::make_unique<EffectItemScene>(owner, entry.name, whole, static_cast<int32_t>(entry.minimum),
                                                     static_cast<int32_t>(entry.maximum));
            break;
        case ItemKind::LayerRange:
            item = std::make_unique<EffectItemLayerRange>(owner, entry.name, whole, static_cast<int32_t>(entry.minimum),
                                                          static_cast<int32_t>(entry.maximum));
            break;
        case ItemKind::Check:
            item = std::make_unique<EffectItemCheck>(owner, entry.name, whole != 0);
            break;
        case ItemKind::CheckButton:
            item = std::make_unique<EffectItemCheckButton>(owner, entry.name, whole != 0);
            break;
        case ItemKind::Text:
            item = std::make_unique<EffectItemText>(owner, entry.name, L"");
            break;
        case ItemKind::File: {
            auto file =
                std::make_unique<EffectItemFile>(owner, entry.name, L"", RegistryHooks::fileFilter(entry.filter));
            file->emptyText = entry.zeroText;
            item = std::move(file);
            break;
        }
        case ItemKind::Color:
            item = std::make_unique<EffectItemColor>(owner, entry.name, static_cast<uint8_t>(entry.color >> 16),
                                                     static_cast<uint8_t>(entry.color >> 8),
                                                     static_cast<uint8_t>(entry.color), entry.colorUnset);
            break;
        case ItemKind::Select:
            item = std::make_unique<EffectItemSelect>(owner, entry.name, whole, sharedList(entry.list));
            break;
        case ItemKind::SelectButton:
            item = std::make_unique<EffectItemSelectButton>(owner, entry.name, whole, sharedList(entry.list));
            break;
        case ItemKind::FontSelect:
            item = std::make_unique<EffectItemFontSelect>(owner, entry.name);
            break;
        case ItemKind::FigureSelect:
            item = std::make_unique<EffectItemFigureSelect>(owner, entry.name);
            break;
        case ItemKind::MaskSelect:
            item = std::make_unique<EffectItemMaskSelect>(owner, entry.name, whole);
            break;
        case ItemKind::Button:
            item = std::make_unique<EffectItemButton>(owner, entry.name, EffectItemButton::Callback());
            break;
        case ItemKind::Yuv:
            item = std::make_unique<EffectItemYUV>(owner, entry.name);
            break;
    }
    item->notify = entry.notify;
    if (auto* row = dynamic_cast<ButtonRowPlacement*>(item.get())) {
        row->rowStart = entry.rowStart;
        row->rowEnd = entry.rowEnd;
    }
    return item;
}

}  // namespace

namespace {

BuiltinConstructorTable& constructorTable()
{
    static BuiltinConstructorTable table;
    return table;
}

}  // namespace

void setBuiltinConstructors(BuiltinConstructorTable table)
{
    constructorTable() = std::move(table);
}

const BuiltinConstructorTable& builtinConstructors()
{
    return constructorTable();
}

std::vector<std::unique_ptr<EffectItem>> makeCatalogueItems(EffectBase& owner, const Catalogue::EffectSpec& entry)
{
    std::vector<std::unique_ptr<EffectItem>> owned;
    owned.reserve(entry.items.size());
    for (const ItemSpec& itemSpec : entry.items) owned.push_back(makeItem(owner, itemSpec, owned));
    // A mask select reads the check declared right after it.
    for (size_t i = 0; i + 1 < owned.size(); ++i)
        if (auto* mask = dynamic_cast<EffectItemMaskSelect*>(owned[i].get()))
            mask->fitSceneLength = dynamic_cast<EffectItemCheck*>(owned[i + 1].get());
    return owned;
}

BuiltinEffect::BuiltinEffect(const Catalogue::EffectSpec& entry)
    : EffectBase(entry.name, entry.kind, entry.media), spec_(entry)
{
    target = entry.target;
    category = entry.category;
    ownedItems_ = makeCatalogueItems(*this, entry);
}

BuiltinEffect::~BuiltinEffect() = default;

EffectDefine* BuiltinEffect::getDefaultInputEffect()
{
    if (!spec_.defaultSource) return nullptr;
    EffectService* service = EffectService::instance();
    return service ? &service->findEffect(spec_.defaultSource) : nullptr;
}

EffectItem& BuiltinEffect::getLayerRange()
{
    for (EffectItem* item : items)
        if (item->type == EffectItem::typeLayerRange) return *item;
    return EffectBase::getLayerRange();
}

bool BuiltinEffect::staysInItsObject() const
{
    return true;
}

EffectItem* BuiltinEffect::findItem(std::wstring_view name) const
{
    for (const auto& item : ownedItems_)
        if (item->name == name) return item.get();
    return nullptr;
}

namespace ItemOnly {
#define TORIVA_DEFINE_BUILTIN_EFFECT(Class)                               \
    const wchar_t* Class::effectName()                                    \
    {                                                                     \
        return Catalogue::effectOfClass(typeName).name;                   \
    }                                                                     \
    Class::Class() : BuiltinEffect(Catalogue::effectOfClass(typeName)) {} \
    std::shared_ptr<EffectBase> Class::create()                           \
    {                                                                     \
        return std::make_shared<Class>();                                 \
    }
TORIVA_BUILTIN_EFFECTS(TORIVA_DEFINE_BUILTIN_EFFECT)
#undef TORIVA_DEFINE_BUILTIN_EFFECT
}  // namespace ItemOnly

}  // namespace Effect
