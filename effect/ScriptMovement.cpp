#include "effect/ScriptMovement.h"

#include <stdexcept>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/ItemText.h"

namespace Effect {

namespace {

ScriptMovement::EngineFinder engineFinder;

std::shared_ptr<MovementScriptEngine> findEngine(const std::wstring& key)
{
    if (!engineFinder) return {};
    return engineFinder(key);
}

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A header number: an empty field counts 0.
double headerNumber(std::string_view field)
{
    field = trimSpaces(field);
    return field.empty() ? 0.0 : ItemText::toDouble(field);
}

}  // namespace

void ScriptMovement::setEngineFinder(EngineFinder finder)
{
    engineFinder = std::move(finder);
}

ScriptMovement::ScriptMovement(std::wstring name, std::wstring folder, std::string script)
    : MovementBase(nullptr, -1, -1, -1, 0, true, true, false),
      nameText(std::move(name)),
      folder(std::move(folder)),
      script(std::move(script))
{
    this->name = nameText.c_str();
}

double ScriptMovement::getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                                const ValueContext& context) const
{
    try {
        if (!engine) throw std::runtime_error("script engine not available.");
        return engine->runMovement(*this, number, time, context);
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptMovement::getValue", "script exception: %s", e.what());
        return 0.0;
    }
}

void ScriptMovement::setScriptText(std::string text)
{
    script = std::move(text);
}

void ScriptMovement::readHeader(std::wstring* label)
{
    const std::string_view text = script;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) end = text.size();
        const size_t lineStart = position;
        const std::string_view line = text.substr(position, end - position);
        position = end;
        if (position < text.size() && text[position] == '\r') ++position;
        if (position < text.size() && text[position] == '\n') ++position;
        if (!line.starts_with("--")) continue;

        const size_t colon = line.find(':');
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (line.starts_with("--twopoint")) {
            midPoints = 2;
        } else if (line.starts_with("--speed")) {
            const size_t comma = value.find(',');
            const double a = headerNumber(value.substr(0, comma));
            const double b = comma == std::string_view::npos ? 0.0 : headerNumber(value.substr(comma + 1));
            acceleration = a > 0 ? 1 : 0;
            deceleration = b > 0 ? 1 : 0;
        } else if (line.starts_with("--param")) {
            defaultParams.push_back(headerNumber(value.substr(0, value.find(','))));
        } else if (line.starts_with("--timecontrol")) {
            timeControl = true;
            anchorsAnyFrame = false;
        } else if (line.starts_with("--script")) {
            engine = findEngine(System::String::utf8ToWide(value));
        } else if (line.starts_with("--label")) {
            if (label) *label = System::String::utf8ToWide(value);
        } else if (line.starts_with("--information")) {
            information = System::String::utf8ToWide(value);
        } else if (line.starts_with("--[[")) {
            // Skip to the end of the line that closes the comment.
            const size_t close = text.find("]]", lineStart + 4);
            if (close == std::string_view::npos) return;
            size_t lineEnd = text.find_first_of("\r\n", close);
            if (lineEnd == std::string_view::npos) return;
            position = lineEnd;
            if (text[position] == '\r') ++position;
            if (position < text.size() && text[position] == '\n') ++position;
        }
    }
}

void ScriptMovement::makeScriptParams(std::wstring* label, const std::wstring& defaultEngine)
{
    try {
        readHeader(label);
    } catch (const std::exception& e) {
        System::Log::warnW("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%s]\n%s", nameText,
                           System::String::fromAnsi(e.what()));
    }
    if (!engine) engine = findEngine(defaultEngine);
}

}  // namespace Effect
