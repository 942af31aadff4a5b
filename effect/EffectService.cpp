#include "effect/EffectService.h"

#include <algorithm>
#include <stdexcept>

#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "effect/RegistryHooks.h"

namespace Effect {

#define TORIVA_MOVEMENT_TYPE_NAME(Class)  \
    template <>                           \
    const char* registryTypeName<Class>() \
    {                                     \
        return "Effect::" #Class;         \
    }
TORIVA_MOVEMENT_TYPE_NAME(NoMove)
TORIVA_MOVEMENT_TYPE_NAME(MovieRange)
TORIVA_MOVEMENT_TYPE_NAME(LinearMove)
TORIVA_MOVEMENT_TYPE_NAME(LinearSpeed)
TORIVA_MOVEMENT_TYPE_NAME(InterpolationMove)
TORIVA_MOVEMENT_TYPE_NAME(InterpolationSpeed)
TORIVA_MOVEMENT_TYPE_NAME(RandomMove)
TORIVA_MOVEMENT_TYPE_NAME(TeleportationMove)
TORIVA_MOVEMENT_TYPE_NAME(SpeedMove)
#undef TORIVA_MOVEMENT_TYPE_NAME

namespace {

EffectService* current = nullptr;

// The menus' media and target rule: a video-only or audio-only entry also
// serves "both", an entry for both serves everything but camera objects.
bool passesMediaRule(uint8_t filter, uint8_t value)
{
    if (filter == 0 || value == filter) return true;
    if ((value == 1 || value == 2) && filter == 3) return true;
    return value == 3 && filter != 4;
}

}  // namespace

EffectService::EffectService(const System::IniFile* effectConfig) : effectConfig_(effectConfig)
{
    // Every entry keeps its menu settings there: without the settings
    // service nothing could be registered, so say so once.
    Setting::SettingService::mainSettingsFile();
    effects_.max_load_factor(1.0f);
    effects_.rehash(8);
    movements_.max_load_factor(1.0f);
    movements_.rehash(8);
    current = this;
    try {
        registerBuiltinMovements();
        MovementBase* noMove = &findMovement(L"移動無し").getMovement();
        MovementBase* linearSpeed = &findMovement(L"直線移動(時間制御)").getMovement();
        MovementBase* movieRange = &findMovement(L"再生範囲").getMovement();
        MovementDirectory::publish(noMove, linearSpeed, movieRange, [this](const std::wstring& name) {
            return &findMovement(name.c_str()).getMovement();
        });
        // Figure items need the figure list. The drawing resources install the
        // full list (built-in figures and figure files) when they start; until
        // they exist the built-in figures stand alone.
        if (!EffectItemFigureSelect::getFigureList()) {
            auto figures = std::make_shared<EffectItemSelect::SharedList>();
            for (const Catalogue::Choice& c : Catalogue::choices(Catalogue::ChoiceList::FigureList))
                figures->addEntry(c.value, c.text);
            EffectItemFigureSelect::setFigureList(std::move(figures));
        }
        // Text items need the font list; the font manager installs its own
        // list when it starts, until then the fonts fontconfig knows stand in.
        EffectItemFontSelect::useInstalledFonts();
        registerBuiltinEffects();
        registerScriptFiles();
        registerFilterPlugin();
        clearAliases();
        registerAlias(L"object", AliasDefine::kindObjectAlias);
        registerAlias(L"effect", AliasDefine::kindEffectAlias);
        movementParams_.reloadMovementParams();
        palettes_.reloadPalette();
        initialized_ = true;
    } catch (...) {
        aliases_.clear();
        effects_.clear();
        MovementDirectory::withdraw();
        movements_.clear();
        current = nullptr;
        throw;
    }
}

EffectService::~EffectService()
{
    // Prototypes' numbers point at the movements: effects go first.
    aliases_.clear();
    effects_.clear();
    MovementDirectory::withdraw();
    movements_.clear();
    if (current == this) current = nullptr;
}

EffectService* EffectService::instance()
{
    return current;
}

void EffectService::showRegisterFailure(const wchar_t* format, const std::wstring& subject, const char* reason)
{
    ErrorBox::show(System::String::formatWide(format, subject, System::String::fromAnsi(reason)));
}

std::shared_ptr<EffectBase> EffectService::insertEffect(std::shared_ptr<EffectBase> effect, int32_t order)
{
    const std::wstring key = effect->name;
    if (effects_.contains(key)) {
        showRegisterFailure(L"Failed to register effect. [%s]\n\n%s", key,
                            "Duplicate effects with the same key exist.");
        return {};
    }
    effects_.emplace(key, std::make_unique<EffectDefine>(effect, order));
    System::Log::infoW("Effect::EffectService::registerEffect", L"register effect [%s]", key);
    effect->initializeValue();
    return effect;
}

std::shared_ptr<MovementBase> EffectService::insertMovement(std::shared_ptr<MovementBase> movement, int32_t order)
{
    const std::wstring key = movement->name;
    if (movements_.contains(key)) {
        showRegisterFailure(L"Failed to register movement. [%s]\n\n%s", key,
                            "Duplicate movements with the same key exist.");
        return {};
    }
    movements_.emplace(key, std::make_unique<MovementDefine>(movement, order));
    System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", key);
    return movement;
}

void EffectService::registerBuiltinMovements()
{
    registerMovement<NoMove>();
    registerMovement<MovieRange>();
    registerMovement<LinearMove>();
    registerMovement<LinearSpeed>();
    registerMovement<InterpolationMove>();
    registerMovement<InterpolationSpeed>();
    registerMovement<RandomMove>();
    registerMovement<TeleportationMove>();
    registerMovement<SpeedMove>();
}

template <class T>
void EffectService::registerBuiltinEffect()
{
    const auto& table = builtinConstructors();
    const auto it = table.find(T::typeName);
    if (it == table.end() || !it->second)
        registerEffect<T>();
    else
        registerConstructed(T::typeName, it->second);
}

std::shared_ptr<EffectBase> EffectService::registerConstructed(const char* typeName,
                                                               const std::function<std::shared_ptr<EffectBase>()>& make)
{
    try {
        std::shared_ptr<EffectBase> effect = make();
        if (!effect) throw std::runtime_error("the constructor made no effect.");
        return insertEffect(std::move(effect), nextOrder_++);
    } catch (const std::exception& e) {
        showRegisterFailure(L"Failed to register effect. [%s]\n\n%s", System::String::utf8ToWide(typeName), e.what());
        return {};
    }
}

void EffectService::registerBuiltinEffects()
{
#define TORIVA_REGISTER(Class) registerBuiltinEffect<ItemOnly::Class>();
    TORIVA_BUILTIN_EFFECTS(TORIVA_REGISTER)
#undef TORIVA_REGISTER
}

EffectDefine& EffectService::findEffect(const wchar_t* name) const
{
    const auto it = effects_.find(name ? std::wstring(name) : std::wstring());
    if (it == effects_.end())
        throw System::makeNoteException("Effect::EffectService::findEffect", "not found effect.",
                                        System::String::toAnsi(name ? name : L""));
    return *it->second;
}

MovementDefine& EffectService::findMovement(const wchar_t* name) const
{
    const auto it = movements_.find(name ? std::wstring(name) : std::wstring());
    if (it == movements_.end())
        throw System::makeMessageException("Effect::EffectService::findMovement", "not found movement.");
    return *it->second;
}

std::shared_ptr<EffectBase> EffectService::createEffect(const wchar_t* name) const
{
    const auto it = effects_.find(name ? std::wstring(name) : std::wstring());
    if (it == effects_.end()) return {};
    return it->second->createEffect();
}

std::wstring EffectService::convertLegacyEffectName(const wchar_t* name) const
{
    const std::wstring original = name ? name : L"";
    if (!effectConfig_ || !effectConfig_->hasSection("OldScript")) return original;
    const auto& keys = effectConfig_->getSection("OldScript").keys();
    const auto it = keys.find(System::String::wideToUtf8(original));
    if (it == keys.end()) return original;
    return System::String::utf8ToWide(it->second.text);
}

EffectDefine& EffectService::findLegacyEffect(const wchar_t* name) const
{
    const auto it = effects_.find(name ? std::wstring(name) : std::wstring());
    if (it != effects_.end()) return *it->second;
    return findEffect(convertLegacyEffectName(name).c_str());
}

EffectDefine& EffectService::getOutputEffect(EffectDefine& source) const
{
    switch (source.getPrototype().media) {
        case 1:
            // The frame buffer source is known by its very name text.
            if (source.getPrototype().name == ItemOnly::FrameLoad::effectName()) return findEffect(L"基本出力");
            return findEffect(L"標準描画");
        case 2:
            return findEffect(L"音声再生");
        case 3:
            return findEffect(L"映像再生");
        default:
            throw System::makeMessageException("Effect::EffectService::getOutputEffect", "invalid input effect type.");
    }
}

std::vector<EffectMenuDefine*> EffectService::getEffectMenuList(uint8_t kind, uint8_t media, uint8_t target) const
{
    std::vector<EffectMenuDefine*> list;
    for (const auto& [key, define] : effects_) {
        const uint8_t k = define->getKind();
        bool kindOk;
        if (kind == 0)
            kindOk = true;
        else if (kind == 200)
            kindOk = k == 1 || k == 4 || define->getPrototype().getDefaultInputEffect() != nullptr;
        else if (kind == 201)
            kindOk = k == 3;
        else
            kindOk = k == kind;
        if (kindOk && passesMediaRule(media, define->getMediaFlags()) &&
            passesMediaRule(target, define->getPrototype().target))
            list.push_back(define.get());
    }
    for (const auto& alias : aliases_) {
        const uint8_t k = alias->getKind();
        bool kindOk;
        if (kind == 0)
            kindOk = true;
        else if (kind == 200)
            kindOk = k == 1 || k == 4 || k == AliasDefine::kindObjectAlias;
        else if (kind == 201)
            kindOk = k == 3 || k == AliasDefine::kindEffectAlias;
        else
            kindOk = k == kind;
        if (kindOk && passesMediaRule(media, alias->getMediaFlags()) &&
            passesMediaRule(target, alias->getTargetFlags()))
            list.push_back(alias.get());
    }
    sortByOrder(list);
    return list;
}

std::vector<std::wstring> EffectService::getCategoryList() const
{
    std::vector<EffectMenuDefine*> all;
    for (const auto& [key, define] : effects_) all.push_back(define.get());
    for (const auto& alias : aliases_) all.push_back(alias.get());
    sortByOrder(all);
    std::vector<std::wstring> labels;
    for (const EffectMenuDefine* d : all)
        if (!d->label.empty() && std::find(labels.begin(), labels.end(), d->label) == labels.end())
            labels.push_back(d->label);
    return labels;
}

std::vector<MovementDefine*> EffectService::getMovementList(const MovementListCallback& callback) const
{
    std::vector<MovementDefine*> list;
    for (const auto& [key, define] : movements_)
        if (define->getMovement().listed) list.push_back(define.get());
    if (callback) callback(list);
    sortByOrder(list);
    return list;
}

bool EffectService::isInputFile(const std::wstring& path) const
{
    const std::wstring ext = System::FileName::getExtension(path);
    if (ext == L"txt") return true;
    const InputProbes& probes = RegistryHooks::inputProbes();
    if (probes.figureAccepts && probes.figureAccepts(ext)) return true;
    if (probes.modelAccepts && probes.modelAccepts(ext)) return true;
    for (const auto* list : {&probes.videoExtensions, &probes.audioExtensions}) {
        if (!*list) continue;
        const auto extensions = (*list)();
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) return true;
    }
    return false;
}

const wchar_t* EffectService::getInputEffectName(const std::wstring& path) const
{
    const std::wstring ext = System::FileName::getExtension(path);
    if (ext == L"txt") return ItemOnly::TextInput::effectName();
    const InputProbes& probes = RegistryHooks::inputProbes();
    if (probes.figureAccepts && probes.figureAccepts(ext) && probes.figureOpens && probes.figureOpens(path))
        return ItemOnly::FigureLoad::effectName();
    if (probes.modelAccepts && probes.modelAccepts(ext) && probes.modelLoads && probes.modelLoads(path))
        return ItemOnly::ModelLoad::effectName();
    InputFileInfo info;
    if (!probes.openInput || !probes.openInput(path, info)) return nullptr;
    if (info.hasVideo) {
        if (info.frameCount > 1) return ItemOnly::MovieLoad::effectName();
        return info.hasAudio ? ItemOnly::AudioLoad::effectName() : ItemOnly::ImageLoad::effectName();
    }
    return info.hasAudio ? ItemOnly::AudioLoad::effectName() : nullptr;
}

void EffectService::registerAlias(const std::wstring& extension, uint8_t kind)
{
    const std::wstring folder = System::FileName::expanded(L"%Alias%");
    for (const auto& entry : System::File::findFiles(folder + L"/*." + extension, &folder)) {
        const std::wstring name = System::FileName::getBaseName(entry.path);
        aliases_.push_back(std::make_unique<AliasDefine>(name, extension, kind, nextOrder_++));
        System::Log::infoW("Effect::EffectService::registerAlias", L"register alias [%s]", name);
    }
}

void EffectService::clearAliases()
{
    aliases_.clear();
}

void EffectService::setAliasCategory(const std::wstring& name, const std::wstring& extension, const std::wstring& label)
{
    // Object and effect aliases may share a name; only the extension tells them apart.
    for (const auto& alias : aliases_) {
        if (alias->getName() == name && alias->getExtension() == extension) {
            alias->label = label;
            return;
        }
    }
}

}  // namespace Effect
