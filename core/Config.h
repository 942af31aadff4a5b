#pragma once
// Typed settings: plain member variables of their owner, each bound to a key
// of one named section of the main settings file with a default. The owner
// loads them once when it is constructed (missing or malformed text gives the
// default silently) and stores them back into the in-memory file when it is
// destroyed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"

namespace System::Config {

class Section;

class Parameter {
public:
    virtual void load(const IniFile::VALUE& value) = 0;
    virtual void store(std::string& text) = 0;
    virtual void reset() = 0;
    const char* key() const { return key_; }

protected:
    Parameter(Section& section, const char* key);
    // Parameters are members of their owners, never deleted through the base.
    ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

private:
    const char* key_;
};

template <class T>
class Value : public Parameter {
public:
    void reset() override
    {
        if (bound_ != &default_) *bound_ = default_;
    }
    const T& defaultValue() const { return default_; }

protected:
    Value(Section& section, const char* key, T* bound, T defaultValue)
        : Parameter(section, key), bound_(bound), default_(std::move(defaultValue))
    {
    }
    ~Value() = default;

    T* bound_;
    T default_;
};

class Int : public Value<int32_t> {
public:
    Int(Section& section, const char* key, int32_t* bound, int32_t defaultValue)
        : Value(section, key, bound, defaultValue)
    {
    }
    void load(const IniFile::VALUE& value) override;
    void store(std::string& text) override;
};

class Float : public Value<float> {
public:
    Float(Section& section, const char* key, float* bound, float defaultValue)
        : Value(section, key, bound, defaultValue)
    {
    }
    void load(const IniFile::VALUE& value) override;
    // "%f": six decimals, as 120.000000.
    void store(std::string& text) override;
};

class String : public Value<std::wstring> {
public:
    String(Section& section, const char* key, std::wstring* bound, std::wstring defaultValue)
        : Value(section, key, bound, std::move(defaultValue))
    {
    }
    void load(const IniFile::VALUE& value) override;
    void store(std::string& text) override;
};

class Section {
public:
    // A null name is neither loaded nor stored.
    explicit Section(const char* name) : name_(name) {}
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    const char* name() const { return name_; }
    // For sections named only once their owner knows its name; the text is kept, not copied.
    void setName(const char* name) { name_ = name; }
    const std::vector<Parameter*>& parameters() const { return parameters_; }
    // Every parameter gets the file's value or its default; the file is not changed.
    void load(const IniFile& file) const;
    // Replaces the text of every declared key; other keys stay.
    void save(IniFile& file) const;

private:
    friend class Parameter;
    const char* name_;
    std::vector<Parameter*> parameters_;
};

// Loads its section when constructed and stores it when destroyed.
class SectionBinding {
public:
    SectionBinding(Section& section, IniFile& file);
    ~SectionBinding();
    SectionBinding(const SectionBinding&) = delete;
    SectionBinding& operator=(const SectionBinding&) = delete;

    Section& section() const { return *section_; }
    IniFile& file() const { return *file_; }

private:
    Section* section_;
    IniFile* file_;
};

}  // namespace System::Config
