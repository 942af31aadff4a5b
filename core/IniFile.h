#pragma once
// The one reader and writer of every INI-style text file: settings,
// configuration, projects, aliases, histories, language files. Names and
// values are UTF-8 byte strings compared byte for byte; the tables keep no
// order, so readers find everything by name.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/File.h"

namespace System {

struct ColorRGBA {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

class IniFile {
public:
    struct VALUE;
    using KeyTable = std::unordered_map<std::string, VALUE>;

    struct VALUE {
        std::string text;
        const IniFile* owner = nullptr;
        const VALUE* parent = nullptr;
        int32_t line = 0;

        bool empty() const { return text.empty(); }
        int32_t toInt() const;
        int32_t toInt(int32_t defaultValue) const;
        float toFloat() const;
        float toFloat(float defaultValue) const;
        double toDouble() const;
        std::wstring toString() const;
        std::wstring toString(const std::wstring& defaultValue) const;
        ColorRGBA toRGBA() const;
        // Pieces between any of the single-byte delimiters; empty pieces kept.
        std::vector<VALUE> split(const char* delimiters) const;
        // "file=<path>(line n) section=<s> key=<k>" as far as it is known;
        // a non-zero line overrides the value's own.
        std::wstring getPlaceText(int line = 0) const;
    };

    class SectionRef {
    public:
        SectionRef(const std::string* name, const KeyTable* keys) : name_(name), keys_(keys) {}
        const VALUE& findValue(const std::string& key) const;
        // Throws "ini file parameter undefined." when the key is missing.
        const VALUE& getValue(const std::string& key) const;
        std::wstring getPlaceText(const std::string& key) const;
        const std::string& name() const { return *name_; }
        const KeyTable& keys() const { return *keys_; }
        bool empty() const { return keys_->empty(); }

    private:
        const std::string* name_;
        const KeyTable* keys_;
    };

    // Writes INI text to a file. The text is collected and close() saves it
    // through System::File::saveReplacing, so that a failed save never
    // destroys the previous file. Destroyed without close() while no
    // exception is in flight it closes itself (a failure is logged); with
    // one in flight nothing is written.
    class Save {
    public:
        explicit Save(const std::wstring& path);
        ~Save();
        Save(const Save&) = delete;
        Save& operator=(const Save&) = delete;

        void writeSection(std::string_view name);
        void writeValue(std::string_view key, const std::wstring& value);
        void writeValue(std::string_view key, std::string_view value);
        // What has been written so far, and taking back what followed a mark
        // (a piece that failed half-way).
        size_t mark() const { return text_.size(); }
        void rewind(size_t mark) { text_.resize(std::min(mark, text_.size())); }
        // Throws the failure of the save.
        void close();
        // The text written so far, and nothing saved: a writer into memory.
        std::string release();

    private:
        std::wstring path_;
        std::string text_;
        int uncaught_;
        bool done_ = false;
    };

    IniFile() = default;
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Never reports a missing file. merge keeps path and contents and lets
    // earlier keys win silently; ansi reads CP932 text.
    void loadFile(const std::wstring& path, bool merge = false, bool ansi = false);
    // Adds the sections and keys of a NUL-terminated UTF-8 text.
    void loadMemory(const char* text);
    // Adds a piece of a file's text that begins on firstLine, as loadFile
    // reads it: its values are placed by the file's path and their lines.
    // The path is remembered when none is yet.
    void loadFilePart(std::string_view text, const std::wstring& path, int32_t firstLine);
    void saveFile(const std::wstring& path) const;

    bool hasSection(const std::string& name) const;
    SectionRef getSection(const std::string& name) const;
    // The section "<name>.<index>".
    SectionRef getIndexedSection(const std::string& name, int index) const;
    KeyTable& findOrCreateSection(const std::string& name);
    // Creates the section and the key (empty) when missing.
    VALUE& getValue(const std::string& section, const std::string& key);

    const std::wstring& path() const { return path_; }
    void setSaveOnDestroy(bool on) { saveOnDestroy_ = on; }
    bool saveOnDestroy() const { return saveOnDestroy_; }
    const std::unordered_map<std::string, KeyTable>& sections() const { return sections_; }
    // Section names sorted by their UTF-16 form, for deterministic output.
    std::vector<std::string> sortedSectionNames() const;
    static std::vector<std::string> sortedKeys(const KeyTable& keys);

    static const VALUE& emptyValue();

    // The readings the conversions use, without raising: an integer as
    // strtol reads it (32-bit range), floating forms as strtof / strtod,
    // never by the C locale.
    static bool parseInt(std::string_view text, int base, int32_t& out);
    static bool parseFloat(std::string_view text, float& out);
    static bool parseDouble(std::string_view text, double& out);

private:
    enum class Source { File, Memory };
    void parse(std::string_view text, Source source, bool merge, bool ansi, const std::wstring& callerPath,
               int32_t firstLine = 1);
    bool findKeyOf(const VALUE* value, std::string& section, std::string& key) const;

    std::unordered_map<std::string, KeyTable> sections_;
    std::wstring path_;
    bool saveOnDestroy_ = false;

    friend struct VALUE;
};

}  // namespace System
