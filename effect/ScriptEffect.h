#pragma once
// Effects whose work a script does: custom objects, animation effects,
// camera scripts and scripted scene changes. Every registered script is one
// definition whose prototype holds the common record (name, information,
// folder, file, text, engine key and the parameters its header declares);
// each placed instance shares the record and owns its own copies of the
// parameters. The script engines live in the script subsystem and are found
// by key through the finder it installs; without one a render call logs
// that no engine is available and passes its input on.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/ScriptFileParser.h"

namespace Effect {

class ScriptEffect;

// One script engine as script effects see it.
class ScriptEffectEngine {
public:
    virtual ~ScriptEffectEngine() = default;
    // One script run of a render call; the filter and control runs may throw
    // a standard exception. A source's run gives its image (or none) and
    // reports its own failures, since the image type is not known here.
    virtual std::unique_ptr<Media::ResourceBuffer> runInput(ScriptEffect& effect,
                                                            Render::ObjectContext& ctx) noexcept = 0;
    // A filter's run changes or replaces the image in place.
    virtual void runFilter(ScriptEffect& effect, Render::ObjectContext& ctx,
                           std::unique_ptr<Media::ResourceBuffer>& image) = 0;
    // A scene change or camera script that draws nothing of its own.
    virtual void runControl(ScriptEffect& effect, Render::ObjectContext& ctx) = 0;
    // A filter's run of a script text of the object's own (not the record's).
    virtual void runText(ScriptEffect& effect, Render::ObjectContext& ctx,
                         std::unique_ptr<Media::ResourceBuffer>& image, const std::string& script)
    {
        (void)effect;
        (void)ctx;
        (void)image;
        (void)script;
        throw std::runtime_error("not implement.");
    }
    // A run of a chunk for the text its mes calls print: the script blocks
    // of the text source. May throw a standard exception.
    virtual std::wstring runMessage(ScriptEffect& effect, Render::ObjectContext& ctx, const std::string& chunk)
    {
        (void)effect;
        (void)ctx;
        (void)chunk;
        throw std::runtime_error("script engine not available.");
    }
};

class ScriptEffect : public EffectBase {
public:
    struct CommonResource {
        std::wstring name;
        std::wstring information;
        std::wstring folder;
        // The file the script came from: a reload refreshes only scripts of
        // the same file.
        std::wstring path;
        std::string script;
        // As "--script" chose it, else the default key ("luaJIT" when none).
        std::wstring engineKey;
        std::shared_ptr<ScriptEffectEngine> engine;
        // The declared parameters in directive order with their variable
        // names (items of the prototype).
        std::vector<std::pair<std::string, EffectItem*>> declarations;
        // Compiled embedded shaders; dropped when the text is replaced.
        std::shared_ptr<void> shaders;
    };

    using EngineFinder = std::function<std::shared_ptr<ScriptEffectEngine>(const std::wstring& key)>;
    // The engine of a key; throws "not found script plugin." for an unknown one.
    static void setEngineFinder(EngineFinder finder);
    // Through the installed finder; null when none is installed.
    static std::shared_ptr<ScriptEffectEngine> findEngine(const std::wstring& key);

    // Makes a script effect of a class by its name ("Effect::ScriptInput",
    // "Effect::ScriptFilter", "Effect::CameraScript",
    // "Effect::SceneChangeScript") and the script's name.
    using Constructor = std::function<std::shared_ptr<ScriptEffect>(const std::wstring& name)>;
    using ConstructorTable = std::unordered_map<std::string, Constructor>;
    static ConstructorTable defaultConstructors();
    // The application installs the table; until then the defaults serve.
    static void setConstructors(ConstructorTable table);
    static std::shared_ptr<ScriptEffect> construct(const std::string& className, const std::wstring& name);

    ScriptEffect(const std::wstring& name, uint8_t kind, uint8_t media, const wchar_t* category);
    // The class name the registry made it by (its kind of script).
    const std::string& getClassName() const { return className_; }
    void setClassName(std::string name) { className_ = std::move(name); }
    ~ScriptEffect() override;

    // Stores the script in the common record and builds the parameters from
    // its header; "--label" rewrites the label when one is given.
    void setScript(const ScriptEntry& entry, const std::wstring& folder, const std::wstring& path, std::wstring* label,
                   const std::wstring* defaultEngine);
    // A reload: only the text changes (and the shaders go).
    void setScriptText(const ScriptEntry& entry);
    void createCommonResource() override;
    // The instance takes the prototype's record and copies of its parameters.
    void shareResource(EffectBase& other) override;

    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }
    // The item of a variable name ("track0", "@local size", ...), or null.
    EffectItem* findVariable(const std::string& name) const;
    const std::unordered_map<std::string, EffectItem*>& getVariables() const { return variables_; }
    // The script log line of a render call that could not run.
    void logScriptFailure(const char* what) const;

protected:
    std::string className_;
    void makeScriptParams(std::wstring* label, const std::wstring* defaultEngine);
    void declare(const std::string& variable, EffectItem* item);
    template <class T, class... Args>
    T* addItem(Args&&... args);

    std::wstring ownName_;
    std::shared_ptr<CommonResource> common_;
    std::vector<std::unique_ptr<EffectItem>> owned_;
    std::unordered_map<std::string, EffectItem*> variables_;

    friend class ScriptHeaderParser;
};

// A script effect of one of the four classes as the registry alone knows it:
// its kind, media, target, category and parameters, without render work.
// The application installs the classes of the script subsystem in its place.
class ScriptEntryEffect final : public ScriptEffect {
public:
    ScriptEntryEffect(const std::wstring& name, uint8_t kind, uint8_t media, uint8_t target, const wchar_t* category);
    std::shared_ptr<EffectBase> create() override;
};

// The class names and the fixed kind, media, target and category of each.
struct ScriptClass {
    const char* className;
    uint8_t kind;
    uint8_t media;
    uint8_t target;
    const wchar_t* category;
};
inline constexpr ScriptClass scriptInputClass{"Effect::ScriptInput", 1, 1, 1, L"カスタムオブジェクト"};
inline constexpr ScriptClass scriptFilterClass{"Effect::ScriptFilter", 3, 1, 1, L"アニメーション効果"};
inline constexpr ScriptClass cameraScriptClass{"Effect::CameraScript", 3, 4, 4, L"カメラ効果"};
inline constexpr ScriptClass sceneChangeScriptClass{"Effect::SceneChangeScript", 4, 1, 5, L"シーンチェンジ"};

}  // namespace Effect
