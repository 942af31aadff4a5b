#include "effect/EffectItemComboFile.h"

#include "core/FileName.h"
#include "core/StringConvert.h"
#include "effect/ItemText.h"

namespace Effect {

namespace {

std::shared_ptr<const EffectItemSelect::SharedList>& figureSlot()
{
    static std::shared_ptr<const EffectItemSelect::SharedList> list;
    return list;
}

}  // namespace

EffectItemComboFile::EffectItemComboFile(EffectBase& owner, std::wstring name, uint8_t type,
                                         std::shared_ptr<const SharedList> list, const std::wstring* filter,
                                         int32_t index, std::wstring path)
    : EffectItem(owner, type, std::move(name)),
      list(list ? std::move(list) : std::make_shared<SharedList>()),
      filter(filter),
      index(index),
      path(std::move(path))
{
}

void EffectItemComboFile::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemComboFile>(other, "Effect::EffectItemComboFile::copyFrom");
    index = o.index;
    path = o.path;
}

bool EffectItemComboFile::isEqual(const EffectItem& other) const
{
    const auto& o = same<EffectItemComboFile>(other, "Effect::EffectItemComboFile::isEqual");
    return index == o.index && path == o.path;
}

std::unique_ptr<EffectItem> EffectItemComboFile::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemComboFile(*this));
}

std::string EffectItemComboFile::toString() const
{
    if (index == -1) return System::String::wideToUtf8(path);
    return System::String::wideToUtf8(list->getLabel(index));
}

void EffectItemComboFile::fromString(std::string_view text)
{
    const std::wstring wide = System::String::utf8ToWide(text);
    if (list->contains(wide)) {
        index = list->validValue(list->getValue(wide));
        path.clear();
    } else if (wide.find(L'.') != std::wstring::npos) {
        path = System::FileName::expanded(wide);
        index = -1;
    }
}

void EffectItemComboFile::fromKmoString(std::string_view value, const std::wstring&, const std::wstring&, bool)
{
    if (value.size() <= 2) {
        try {
            index = list->validValue(ItemText::toInt(value));
            path.clear();
            return;
        } catch (const std::exception&) {
        }
    }
    fromString(value);
}

const std::wstring* EffectItemComboFile::getFilePath() const
{
    return &path;
}

void EffectItemComboFile::setFilePath(const std::wstring& newPath)
{
    if (newPath.empty()) return;
    path = System::FileName::expanded(newPath);
    index = -1;
}

std::wstring EffectItemComboFile::getDisplayName() const
{
    if (index != -1) {
        const auto it = list->entries.find(index);
        return it == list->entries.end() ? std::wstring() : std::wstring(it->second);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void EffectItemFigureSelect::setFigureList(std::shared_ptr<const SharedList> list)
{
    figureSlot() = std::move(list);
}

std::shared_ptr<const EffectItemSelect::SharedList> EffectItemFigureSelect::getFigureList()
{
    return figureSlot();
}

EffectItemFigureSelect::EffectItemFigureSelect(EffectBase& owner, std::wstring name, const wchar_t* figureName,
                                               uint8_t type, const std::wstring* filter)
    : EffectItemComboFile(owner, std::move(name), type, figureSlot(), filter, 1, {})
{
    if (figureName) index = list->getValue(figureName);
}

}  // namespace Effect
