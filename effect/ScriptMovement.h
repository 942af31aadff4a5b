#pragma once
// A movement computed by a movement script. The script engines live in the
// script subsystem; a movement reaches them through MovementScriptEngine,
// found by key through the finder that subsystem installs.
#include <functional>
#include <memory>
#include <string>

#include "effect/MovementBase.h"

namespace Effect {

class ScriptMovement;

// One script engine as movements see it.
class MovementScriptEngine {
public:
    virtual ~MovementScriptEngine() = default;
    // Runs the movement's script for the number at that section time and
    // returns the number it computes; may throw a standard exception.
    virtual double runMovement(const ScriptMovement& movement, const EffectItemNumber& number,
                               const Render::SectionTime& time, const ValueContext& context) = 0;
};

class ScriptMovement : public MovementBase {
public:
    static constexpr const char* typeName = "Effect::ScriptMovement";
    // The engine registered under a key; throws for a key that is not registered.
    using EngineFinder = std::function<std::shared_ptr<MovementScriptEngine>(const std::wstring& key)>;
    static void setEngineFinder(EngineFinder finder);

    ScriptMovement(std::wstring name, std::wstring folder, std::string script);

    // Never throws: a failure (no engine, a script error) logs a warning and gives 0.
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;

    // Reads the header lines of the script ("--twopoint", "--speed", "--param",
    // "--timecontrol", "--script", "--label", "--information", "--[[").
    // Selects the engine of defaultEngine last when the header named none.
    void makeScriptParams(std::wstring* label, const std::wstring& defaultEngine);
    // A reload keeps the movement and replaces only its text.
    void setScriptText(std::string script);

    const std::wstring& getName() const { return nameText; }
    const std::wstring& getInformation() const { return information; }
    const std::wstring& getFolder() const { return folder; }
    const std::string& getScript() const { return script; }
    const std::shared_ptr<MovementScriptEngine>& getEngine() const { return engine; }
    // The file the script came from: a reload refreshes only its own scripts.
    const std::wstring& getPath() const { return path; }
    void setPath(std::wstring file) { path = std::move(file); }

private:
    void readHeader(std::wstring* label);

    std::wstring nameText;
    std::wstring information;
    std::wstring folder;
    std::wstring path;
    std::string script;
    std::shared_ptr<MovementScriptEngine> engine;
};

}  // namespace Effect
