#pragma once
// The open project: its scenes by id, the current scene id, its own file path
// and the data common plug-ins keep in it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Edit {

class Scene;

class Project {
public:
    using PluginData = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Made when missing, after every other scene in display order.
    std::shared_ptr<Scene> getScene(int32_t id);
    // Null when there is no scene of that id.
    std::shared_ptr<Scene> findScene(int32_t id) const;
    // The smallest id from 1 that no scene uses.
    int32_t getFreeSceneId() const;
    // Every scene by display order.
    std::vector<std::shared_ptr<Scene>> getSceneList() const;
    // Scene 0 and the current scene are never deleted.
    void deleteScene(int32_t id);
    void clear();

    std::wstring path;
    int32_t currentSceneId = 0;
    std::unordered_map<int32_t, std::shared_ptr<Scene>> scenes;
    PluginData pluginData;
};

}  // namespace Edit
