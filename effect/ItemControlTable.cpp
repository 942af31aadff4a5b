#include "effect/ItemControlTable.h"

#include <unordered_map>

#include "effect/EffectItem.h"

namespace Effect {

namespace {

std::unordered_map<std::type_index, ItemControlConstructor>& table()
{
    static std::unordered_map<std::type_index, ItemControlConstructor> t;
    return t;
}

}  // namespace

void setItemControlConstructor(std::type_index itemClass, ItemControlConstructor constructor)
{
    if (constructor)
        table()[itemClass] = std::move(constructor);
    else
        table().erase(itemClass);
}

void clearItemControlConstructors()
{
    table().clear();
}

const ItemControlConstructor* findItemControlConstructor(std::type_index itemClass)
{
    auto it = table().find(itemClass);
    return it == table().end() ? nullptr : &it->second;
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItem::createControl(Window::WindowControlHost& host,
                                                                            std::shared_ptr<EffectBase>* effect)
{
    const ItemControlConstructor* constructor = findItemControlConstructor(typeid(*this));
    if (!constructor) return nullptr;
    return (*constructor)(host, effect, *this);
}

}  // namespace Effect
