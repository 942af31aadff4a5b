#include "effect/EffectItemYUV.h"

#include "core/StringConvert.h"
#include "effect/EffectHooks.h"
#include "effect/ItemText.h"

namespace Effect {

EffectItemYUV::EffectItemYUV(EffectBase& owner, std::wstring name, int32_t setting, int32_t number)
    : EffectItem(owner, typeYUV, std::move(name)), setting(setting), number(number)
{
}

void EffectItemYUV::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemYUV>(other, "Effect::EffectItemYUV::copyFrom");
    setting = o.setting;
    number = o.number;
}

bool EffectItemYUV::isEqual(const EffectItem& other) const
{
    const auto& o = same<EffectItemYUV>(other, "Effect::EffectItemYUV::isEqual");
    return setting == o.setting && number == o.number;
}

std::unique_ptr<EffectItem> EffectItemYUV::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemYUV(*this));
}

std::string EffectItemYUV::toString() const
{
    if (setting == 0 && number == 0) return {};
    std::string text;
    if (setting != 0) {
        const auto& names = Hooks::yuvSettingNames();
        const int64_t index = int64_t{setting} - 1;
        text = index >= 0 && index < static_cast<int64_t>(names.size()) ? System::String::wideToUtf8(names[index])
                                                                        : std::string("自動");
    }
    if (number != 0) {
        text += ',';
        text += ItemText::fromInt(number);
    }
    return text;
}

void EffectItemYUV::fromString(std::string_view text)
{
    setting = 0;
    number = 0;
    if (text.empty()) return;
    try {
        const auto parts = ItemText::split(text, ',');
        if (!parts[0].empty()) {
            const std::wstring name = System::String::utf8ToWide(parts[0]);
            const auto& names = Hooks::yuvSettingNames();
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name) {
                    setting = static_cast<int32_t>(i) + 1;
                    break;
                }
            }
        }
        if (parts.size() >= 2) number = ItemText::toInt(parts[1]);
    } catch (const std::exception&) {
    }
}

}  // namespace Effect
