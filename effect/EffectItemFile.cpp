#include "effect/EffectItemFile.h"

#include "core/FileName.h"
#include "core/StringConvert.h"

namespace Effect {

EffectItemFile::EffectItemFile(EffectBase& owner, std::wstring name, std::wstring path, const std::wstring* filter)
    : EffectItem(owner, typeFile, std::move(name)), filter(filter), path(System::FileName::expanded(std::move(path)))
{
}

void EffectItemFile::copyFrom(const EffectItem& other)
{
    path = same<EffectItemFile>(other, "Effect::EffectItemFile::copyFrom").path;
}

bool EffectItemFile::isEqual(const EffectItem& other) const
{
    return path == same<EffectItemFile>(other, "Effect::EffectItemFile::isEqual").path;
}

std::unique_ptr<EffectItem> EffectItemFile::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemFile(*this));
}

std::string EffectItemFile::toString() const
{
    return System::String::wideToUtf8(path);
}

void EffectItemFile::fromString(std::string_view text)
{
    path = System::FileName::expanded(System::String::utf8ToWide(text));
}

const std::wstring* EffectItemFile::getFilePath() const
{
    return &path;
}

void EffectItemFile::setFilePath(const std::wstring& newPath)
{
    path = System::FileName::expanded(newPath);
}

}  // namespace Effect
