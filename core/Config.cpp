#include "core/Config.h"

#include <exception>

#include "core/Format.h"
#include "core/StringConvert.h"

namespace System::Config {

Parameter::Parameter(Section& section, const char* key) : key_(key)
{
    section.parameters_.push_back(this);
}

void Int::load(const IniFile::VALUE& value)
{
    int32_t v = 0;
    *bound_ = IniFile::parseInt(value.text, 10, v) ? v : default_;
}

void Int::store(std::string& text)
{
    text = std::to_string(*bound_);
}

void Float::load(const IniFile::VALUE& value)
{
    float v = 0;
    *bound_ = IniFile::parseFloat(value.text, v) ? v : default_;
}

void Float::store(std::string& text)
{
    text = fmt::sprintf("%f", static_cast<double>(*bound_));
}

void String::load(const IniFile::VALUE& value)
{
    *bound_ = System::String::utf8ToWide(value.text);
}

void String::store(std::string& text)
{
    text = System::String::wideToUtf8(*bound_);
}

void Section::load(const IniFile& file) const
{
    if (!name_) return;
    if (!file.hasSection(name_)) {
        for (Parameter* p : parameters_) p->reset();
        return;
    }
    const auto& keys = file.sections().at(name_);
    for (Parameter* p : parameters_) {
        try {
            const auto it = keys.find(p->key());
            if (it == keys.end())
                p->reset();
            else
                p->load(it->second);
        } catch (const std::exception&) {
            p->reset();
        }
    }
}

void Section::save(IniFile& file) const
{
    if (!name_) return;
    IniFile::KeyTable& keys = file.findOrCreateSection(name_);
    // A created key has no owner and no line.
    for (Parameter* p : parameters_) p->store(keys[p->key()].text);
}

SectionBinding::SectionBinding(Section& section, IniFile& file) : section_(&section), file_(&file)
{
    section_->load(*file_);
}

SectionBinding::~SectionBinding()
{
    try {
        section_->save(*file_);
    } catch (const std::exception&) {
        // Storing fails only when memory runs out; the run's settings are lost then.
    }
}

}  // namespace System::Config
