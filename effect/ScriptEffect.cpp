#include "effect/ScriptEffect.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/ItemText.h"

namespace Effect {

namespace {

ScriptEffect::EngineFinder engineFinder;

ScriptEffect::ConstructorTable& constructors()
{
    static ScriptEffect::ConstructorTable table = ScriptEffect::defaultConstructors();
    return table;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::wstring wide(std::string_view s)
{
    return System::String::utf8ToWide(s);
}

// Fields end at the separator or at a control character; each is trimmed.
std::vector<std::string_view> fields(std::string_view text, char separator)
{
    std::vector<std::string_view> list;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        if (i == text.size() || text[i] == separator || static_cast<unsigned char>(text[i]) < 0x20) {
            list.push_back(trim(text.substr(start, i - start)));
            if (i == text.size() || text[i] != separator) break;
            start = i + 1;
        }
    }
    return list;
}

// The line up to its first control character.
std::string_view untilControl(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20) return text.substr(0, i);
    return text;
}

double number(std::string_view field, double empty)
{
    return field.empty() ? empty : ItemText::toDouble(field);
}

std::string_view unquoted(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

uint32_t hexColor(std::string_view text)
{
    text = trim(text);
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    const std::string digits(text);
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
    if (digits.empty() || end == digits.c_str()) throw std::invalid_argument("invalid stoi argument");
    return static_cast<uint32_t>(v & 0xFFFFFF);
}

const std::vector<std::string_view> directives = {"--track",  "--check",  "--color", "--file",       "--font",
                                                  "--figure", "--value",  "--text",  "--select",     "--dialog",
                                                  "--param",  "--script", "--label", "--information"};

}  // namespace

// Reads the directive lines of a script into parameters and settings.
class ScriptHeaderParser {
public:
    ScriptHeaderParser(ScriptEffect& effect, std::wstring* label) : effect_(effect), label_(label) {}

    void line(std::string_view text)
    {
        for (std::string_view directive : directives) {
            if (!text.starts_with(directive)) continue;
            const size_t colon = text.find(':');
            if (colon == std::string_view::npos) return;
            const std::string_view head = text.substr(2, colon - 2);
            const std::string_view rest = text.substr(colon + 1);
            const std::string_view word = directive.substr(2);
            const size_t at = head.find('@');
            const bool named = at != std::string_view::npos && head.substr(0, at) == word;
            std::string variable;
            if (named)
                variable = "@local " + std::string(trim(head.substr(at + 1)));
            else if (word == "track" || word == "check")
                variable = std::string(trim(head));
            else
                variable = "@local " + std::string(trim(head));
            apply(word, variable, named, rest);
            return;
        }
    }

    bool engineChosen = false;

private:
    void apply(std::string_view word, const std::string& variable, bool named, std::string_view rest)
    {
        ScriptEffect& e = effect_;
        if (word == "track") {
            const auto f = fields(rest, ',');
            const auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string_view(); };
            const double minimum = number(at(1), 0), maximum = number(at(2), 0), value = number(at(3), 0);
            const double step = number(at(4), 0.1);
            e.declare(variable, e.addItem<EffectItemNumber>(wide(at(0)), value, minimum, maximum, step));
        } else if (word == "check") {
            const auto f = fields(rest, ',');
            const std::wstring label = wide(f[0]);
            const std::string_view value = f.size() > 1 ? f[1] : std::string_view();
            if (named && value != "true" && value != "false")
                e.declare(variable, e.addItem<EffectItemCheckInteger>(label, !value.empty() && ItemText::toInt(value)));
            else if (named)
                e.declare(variable, e.addItem<EffectItemCheck>(label, value == "true"));
            else
                e.declare(variable, e.addItem<EffectItemCheck>(label, !value.empty() && ItemText::toInt(value) != 0));
        } else if (word == "color") {
            const auto f = fields(rest, ',');
            std::wstring label = L"色";
            std::string_view value = f[0];
            if (f.size() > 1) {
                label = wide(f[0]);
                value = f[1];
            }
            if (value.empty() || value == "nil") {
                e.declare(variable,
                          e.addItem<EffectItemColor>(label, 255, 255, 255, true, EffectItem::typeScriptColor));
            } else {
                const uint32_t c = hexColor(value);
                e.declare(variable, e.addItem<EffectItemColor>(label, static_cast<uint8_t>(c >> 16),
                                                               static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)));
            }
        } else if (word == "file") {
            const auto f = fields(rest, ',');
            const std::wstring label = f[0].empty() ? L"ファイル" : wide(f[0]);
            e.declare(variable, e.addItem<EffectItemFile>(label, L"", nullptr));
        } else if (word == "font") {
            const auto f = fields(rest, ',');
            const std::wstring font = f.size() > 1 ? wide(f[1]) : std::wstring();
            e.declare(variable, e.addItem<EffectItemFontSelect>(wide(f[0]), font.empty() ? nullptr : font.c_str()));
        } else if (word == "figure") {
            const auto f = fields(rest, ',');
            const std::wstring figure = f.size() > 1 ? wide(f[1]) : std::wstring();
            e.declare(variable,
                      e.addItem<EffectItemFigureSelect>(wide(f[0]), figure.empty() ? nullptr : figure.c_str()));
        } else if (word == "value") {
            const auto f = fields(rest, ',');
            e.declare(variable, valueItem(wide(f[0]), f.size() > 1 ? f[1] : std::string_view()));
        } else if (word == "text") {
            const auto f = fields(rest, ',');
            std::string text(f.size() > 1 ? f[1] : std::string_view());
            for (size_t p = 0; (p = text.find("\\n", p)) != std::string::npos;) text.replace(p, 2, "\n");
            e.declare(variable, e.addItem<EffectItemText>(wide(f[0]), wide(text)));
        } else if (word == "select") {
            select(variable, rest);
        } else if (word == "dialog") {
            dialog(rest);
        } else if (word == "param") {
            param(rest);
        } else if (word == "script") {
            const std::wstring key = wide(untilControl(rest));
            // An unknown key fails the line: the default engine is taken.
            if (engineFinder) e.common_->engine = engineFinder(key);
            e.common_->engineKey = key;
            engineChosen = true;
        } else if (word == "label") {
            if (label_) *label_ = wide(untilControl(rest));
        } else if (word == "information") {
            e.common_->information = wide(untilControl(rest));
        }
    }

    EffectItem* valueItem(const std::wstring& label, std::string_view value)
    {
        ScriptEffect& e = effect_;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return e.addItem<EffectItemString>(label, wide(value.substr(1, value.size() - 2)));
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
            auto* item = e.addItem<EffectItemString>(label, wide(value.substr(1, value.size() - 2)));
            item->type = 101;
            return item;
        }
        auto* item = e.addItem<EffectItemString>(label, wide(value));
        item->type = 100;
        return item;
    }

    void select(const std::string& variable, std::string_view rest)
    {
        const auto f = fields(rest, ',');
        std::wstring label = wide(f[0]);
        int32_t value = 0;
        const auto head = ItemText::split(f[0], '=');
        if (head.size() == 2) {
            label = wide(trim(head[0]));
            value = ItemText::toInt(trim(head[1]));
        }
        auto list = std::make_shared<EffectItemSelect::SharedList>();
        for (size_t i = 1; i < f.size(); ++i) {
            const auto choice = ItemText::split(f[i], '=');
            if (choice.size() != 2) continue;
            list->addText(ItemText::toInt(trim(choice[1])), wide(trim(choice[0])));
        }
        list->updateIndex();
        if (!list->entries.empty()) value = list->validValue(value);
        effect_.declare(variable, effect_.addItem<EffectItemSelect>(label, value, std::move(list)));
    }

    void dialog(std::string_view rest)
    {
        ScriptEffect& e = effect_;
        size_t p = 0;
        while (p < rest.size()) {
            size_t stop = rest.find(';', p);
            if (stop == std::string_view::npos) stop = rest.size();
            const std::string_view entry = untilControl(rest.substr(p, stop - p));
            p = stop + 1;
            const size_t comma = entry.find(',');
            if (comma == std::string_view::npos) return;
            const std::string_view label = trim(entry.substr(0, comma));
            const size_t equals = entry.find('=', comma + 1);
            std::string_view name =
                entry.substr(comma + 1, equals == std::string_view::npos ? std::string_view::npos : equals - comma - 1);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : trim(entry.substr(equals + 1));
            if (label.empty() || name.empty()) return;
            if (name.starts_with("local ")) name.remove_prefix(6);
            const std::string suffix = label.size() >= 4 ? std::string(label.substr(label.size() - 4)) : "";
            const std::wstring shortLabel = wide(label.substr(0, label.size() >= 4 ? label.size() - 4 : 0));
            if (suffix == "/chk") {
                e.declare("@" + std::string(name),
                          e.addItem<EffectItemCheck>(shortLabel, !value.empty() && ItemText::toInt(value) != 0));
            } else if (suffix == "/col") {
                const uint32_t c = hexColor(unquoted(value));
                e.declare("@" + std::string(name),
                          e.addItem<EffectItemColor>(shortLabel, static_cast<uint8_t>(c >> 16),
                                                     static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)));
            } else if (suffix == "/fig") {
                const std::wstring figure = wide(unquoted(value));
                e.declare("@" + std::string(name),
                          e.addItem<EffectItemFigureSelect>(shortLabel, figure.empty() ? nullptr : figure.c_str()));
            } else {
                e.declare(std::string(name), valueItem(wide(label), value));
            }
        }
    }

    void param(std::string_view rest)
    {
        size_t p = 0;
        while (p < rest.size()) {
            size_t stop = rest.find(';', p);
            if (stop == std::string_view::npos) stop = rest.size();
            const std::string_view entry = untilControl(rest.substr(p, stop - p));
            p = stop + 1;
            const size_t equals = entry.find('=');
            const std::string_view name = entry.substr(0, equals);
            if (name.empty() || trim(name).empty()) return;
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : trim(entry.substr(equals + 1));
            effect_.declare(std::string(name), valueItem(wide(name), value));
        }
    }

    ScriptEffect& effect_;
    std::wstring* label_;
};

std::shared_ptr<ScriptEffectEngine> ScriptEffect::findEngine(const std::wstring& key)
{
    return engineFinder ? engineFinder(key) : nullptr;
}

void ScriptEffect::setEngineFinder(EngineFinder finder)
{
    engineFinder = std::move(finder);
}

ScriptEffect::ConstructorTable ScriptEffect::defaultConstructors()
{
    ConstructorTable table;
    for (const ScriptClass& c : {scriptInputClass, scriptFilterClass, cameraScriptClass, sceneChangeScriptClass}) {
        table[c.className] = [c](const std::wstring& name) -> std::shared_ptr<ScriptEffect> {
            return std::make_shared<ScriptEntryEffect>(name, c.kind, c.media, c.target, c.category);
        };
    }
    return table;
}

void ScriptEffect::setConstructors(ConstructorTable table)
{
    constructors() = std::move(table);
}

std::shared_ptr<ScriptEffect> ScriptEffect::construct(const std::string& className, const std::wstring& name)
{
    const auto it = constructors().find(className);
    if (it == constructors().end() || !it->second)
        throw System::makeNoteException("Effect::ScriptEffect::construct", "not found script effect class",
                                        className.c_str());
    std::shared_ptr<ScriptEffect> effect = it->second(name);
    if (!effect) throw System::makeNoteException("Effect::ScriptEffect::construct", "no script effect", className);
    effect->setClassName(it->first);
    return effect;
}

ScriptEffect::ScriptEffect(const std::wstring& name, uint8_t kind, uint8_t media, const wchar_t* category)
    : EffectBase(nullptr, kind, media), ownName_(name), common_(std::make_shared<CommonResource>())
{
    this->name = ownName_.c_str();
    this->category = category;
    common_->name = name;
    variables_.max_load_factor(1.0f);
}

ScriptEffect::~ScriptEffect() = default;

template <class T, class... Args>
T* ScriptEffect::addItem(Args&&... args)
{
    const size_t before = items.size();
    try {
        auto item = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = item.get();
        owned_.push_back(std::move(item));
        return raw;
    } catch (...) {
        // The base part listed the item before the rest of it failed.
        items.resize(before);
        throw;
    }
}

void ScriptEffect::declare(const std::string& variable, EffectItem* item)
{
    // A name declared twice keeps its first item; the second is still shown.
    variables_.try_emplace(variable, item);
    common_->declarations.emplace_back(variable, item);
}

EffectItem* ScriptEffect::findVariable(const std::string& variable) const
{
    const auto it = variables_.find(variable);
    return it == variables_.end() ? nullptr : it->second;
}

void ScriptEffect::setScript(const ScriptEntry& entry, const std::wstring& folder, const std::wstring& path,
                             std::wstring* label, const std::wstring* defaultEngine)
{
    common_->name = entry.name;
    common_->script = entry.text;
    common_->folder = folder;
    common_->path = path;
    name = common_->name.c_str();
    makeScriptParams(label, defaultEngine);
}

void ScriptEffect::setScriptText(const ScriptEntry& entry)
{
    common_->script = entry.text;
    common_->shaders.reset();
}

void ScriptEffect::makeScriptParams(std::wstring* label, const std::wstring* defaultEngine)
{
    ScriptHeaderParser parser(*this, label);
    const std::string_view text = common_->script;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(position, end - position);
        const size_t lineStart = position;
        position = end;
        if (position < text.size() && text[position] == '\r') ++position;
        if (position < text.size() && text[position] == '\n') ++position;
        if (!line.starts_with("--")) continue;
        if (line.starts_with("--[[")) {
            // Block comments (shader blocks among them) are never directives.
            const size_t close = text.find("]]", lineStart + 4);
            if (close == std::string_view::npos) break;
            size_t lineEnd = text.find_first_of("\r\n", close);
            if (lineEnd == std::string_view::npos) break;
            position = lineEnd;
            if (text[position] == '\r') ++position;
            if (position < text.size() && text[position] == '\n') ++position;
            continue;
        }
        try {
            parser.line(line);
        } catch (const std::exception& e) {
            System::Log::warnW("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%s]\n%s",
                               common_->name, System::String::fromAnsi(e.what()));
        }
    }
    if (!parser.engineChosen || !common_->engine) {
        const std::wstring key = defaultEngine && !defaultEngine->empty() ? *defaultEngine : L"luaJIT";
        if (!parser.engineChosen) common_->engineKey = key;
        try {
            if (engineFinder) common_->engine = engineFinder(key);
        } catch (const std::exception& e) {
            System::Log::warnW("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%s]\n%s",
                               common_->name, System::String::fromAnsi(e.what()));
        }
    }
}

void ScriptEffect::createCommonResource()
{
    if (!common_) common_ = std::make_shared<CommonResource>();
}

void ScriptEffect::shareResource(EffectBase& other)
{
    auto* prototype = dynamic_cast<ScriptEffect*>(&other);
    if (!prototype || prototype == this) return;
    common_ = prototype->common_;
    name = common_->name.c_str();
    owned_.clear();
    variables_.clear();
    items.clear();
    // Each instance has its own values: copies of the declared parameters.
    for (EffectItem* item : prototype->items) {
        std::unique_ptr<EffectItem> copy = item->clone();
        EffectItem* raw = copy.get();
        owned_.push_back(std::move(copy));
        items.push_back(raw);
        for (const auto& [variable, declared] : common_->declarations)
            if (declared == item) variables_.try_emplace(variable, raw);
    }
}

void ScriptEffect::logScriptFailure(const char* what) const
{
    System::Log::scriptW(common_ ? common_->name.c_str() : L"", L"script exception: %s",
                         System::String::fromAnsi(what));
}

ScriptEntryEffect::ScriptEntryEffect(const std::wstring& name, uint8_t kind, uint8_t media, uint8_t target,
                                     const wchar_t* category)
    : ScriptEffect(name, kind, media, category)
{
    this->target = target;
}

std::shared_ptr<EffectBase> ScriptEntryEffect::create()
{
    auto effect = std::make_shared<ScriptEntryEffect>(name, kind, media, target, category);
    effect->setClassName(className_);
    return effect;
}

}  // namespace Effect
