#include "edit/Project.h"

#include <algorithm>
#include <cstdint>

#include "edit/Scene.h"

namespace Edit {

Project::Project() = default;

Project::~Project()
{
    clear();
}

std::shared_ptr<Scene> Project::getScene(int32_t id)
{
    if (const auto it = scenes.find(id); it != scenes.end()) return it->second;
    int64_t order = -1;
    for (const auto& [key, scene] : scenes) order = std::max<int64_t>(order, scene->displayOrder);
    // Made before it is inserted, so that a failed construction leaves no
    // empty slot. An order at the very top is shared rather than overflowed.
    auto scene = std::make_shared<Scene>(id, static_cast<int32_t>(std::min<int64_t>(order + 1, INT32_MAX)));
    scenes.emplace(id, scene);
    return scene;
}

std::shared_ptr<Scene> Project::findScene(int32_t id) const
{
    const auto it = scenes.find(id);
    return it == scenes.end() ? nullptr : it->second;
}

int32_t Project::getFreeSceneId() const
{
    int32_t id = 1;
    while (scenes.count(id)) ++id;
    return id;
}

std::vector<std::shared_ptr<Scene>> Project::getSceneList() const
{
    std::vector<std::shared_ptr<Scene>> list;
    for (const auto& [id, scene] : scenes) list.push_back(scene);
    std::sort(list.begin(), list.end(), [](const std::shared_ptr<Scene>& a, const std::shared_ptr<Scene>& b) {
        return a->displayOrder != b->displayOrder ? a->displayOrder < b->displayOrder : a->id < b->id;
    });
    return list;
}

void Project::deleteScene(int32_t id)
{
    if (id == 0 || id == currentSceneId) return;
    const auto it = scenes.find(id);
    if (it == scenes.end()) return;
    it->second->clear();
    scenes.erase(it);
}

void Project::clear()
{
    for (auto& [id, scene] : scenes) scene->clear();
    pluginData.clear();
    scenes.clear();
    currentSceneId = 0;
    path.clear();
}

}  // namespace Edit
