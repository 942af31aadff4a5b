#include "core/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "platform/os/Codepage.h"
#include "platform/os/Files.h"

namespace System {

namespace {

const std::string& sharedEmptyName()
{
    static const std::string name;
    return name;
}

const IniFile::KeyTable& sharedEmptyKeys()
{
    static const IniFile::KeyTable keys;
    return keys;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Reads a signed integer the way strtol does (leading white space, a sign,
// for base 16 an optional "0x"; stops at the first other byte), limited to
// the 32-bit range. False when there is no digit or the value is too large.
bool parseLong(std::string_view s, int base, int32_t& out)
{
    size_t i = 0;
    while (i < s.size() && isCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        digitValue(s[i + 2]) < 16)
        i += 2;
    const size_t first = i;
    int64_t value = 0;
    bool overflow = false;
    for (; i < s.size() && digitValue(s[i]) < base; ++i) {
        value = value * base + digitValue(s[i]);
        if (value > int64_t{1} << 31) overflow = true, value = int64_t{1} << 31;
    }
    if (i == first || overflow) return false;
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Reads a floating-point number the way strtof / strtod do, without the C
// locale: decimal and hexadecimal forms, "inf", "nan"; out of range fails.
template <class T>
bool parseFloating(std::string_view s, T& out)
{
    size_t i = 0;
    while (i < s.size() && isCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return false;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    T value{};
    std::from_chars_result r{begin, std::errc::invalid_argument};
    if (end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        r = std::from_chars(begin + 2, end, value, std::chars_format::hex);
        // "0x" without hexadecimal digits reads as the 0 in front of it.
        if (r.ec == std::errc::invalid_argument) value = 0, r = {begin + 1, std::errc{}};
    } else {
        r = std::from_chars(begin, end, value, std::chars_format::general);
    }
    if (r.ec != std::errc{}) return false;
    out = negative ? -value : value;
    return true;
}

std::string ansiPlace(const IniFile::VALUE& v)
{
    return String::toAnsi(v.getPlaceText());
}

}  // namespace

// ---------------------------------------------------------------- VALUE

bool IniFile::parseInt(std::string_view text, int base, int32_t& out)
{
    return parseLong(text, base, out);
}

bool IniFile::parseFloat(std::string_view text, float& out)
{
    return parseFloating(text, out);
}

bool IniFile::parseDouble(std::string_view text, double& out)
{
    return parseFloating(text, out);
}

int32_t IniFile::VALUE::toInt() const
{
    int32_t v = 0;
    if (text.empty() || !parseLong(text, 10, v))
        throw makeNoteException("System::IniFile::VALUE::toInt", "ini file parameter invalid format(int) or undefined.",
                                ansiPlace(*this));
    return v;
}

int32_t IniFile::VALUE::toInt(int32_t defaultValue) const
{
    if (text.empty()) return defaultValue;
    int32_t v = 0;
    if (!parseLong(text, 10, v))
        throw makeNoteException("System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).",
                                ansiPlace(*this));
    return v;
}

float IniFile::VALUE::toFloat() const
{
    float v = 0;
    if (text.empty() || !parseFloating(text, v))
        throw makeNoteException("System::IniFile::VALUE::toFloat",
                                "ini file parameter invalid format(float) or undefined.", ansiPlace(*this));
    return v;
}

float IniFile::VALUE::toFloat(float defaultValue) const
{
    if (text.empty()) return defaultValue;
    float v = 0;
    if (!parseFloating(text, v))
        throw makeNoteException("System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).",
                                ansiPlace(*this));
    return v;
}

double IniFile::VALUE::toDouble() const
{
    double v = 0;
    if (text.empty() || !parseFloating(text, v))
        throw makeNoteException("System::IniFile::VALUE::toDouble",
                                "ini file parameter invalid format(double) or undefined.", ansiPlace(*this));
    return v;
}

std::wstring IniFile::VALUE::toString() const
{
    // Decoding replaces invalid bytes, so only an empty text fails.
    if (text.empty())
        throw makeNoteException("System::IniFile::VALUE::toString",
                                "ini file parameter invalid format(UTF8) or undefined.", ansiPlace(*this));
    return String::utf8ToWide(text);
}

std::wstring IniFile::VALUE::toString(const std::wstring& defaultValue) const
{
    if (text.empty()) return defaultValue;
    return String::utf8ToWide(text);
}

ColorRGBA IniFile::VALUE::toRGBA() const
{
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int32_t c[4] = {0, 0, 0, 255};
    bool ok = s.size() == 6 || s.size() == 8;
    for (size_t i = 0; ok && i < s.size() / 2; ++i) ok = parseLong(s.substr(i * 2, 2), 16, c[i]);
    if (!ok)
        throw makeNoteException("System::IniFile::VALUE::toRGBA",
                                "ini file parameter invalid format(RGB) or undefined.", ansiPlace(*this));
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

std::vector<IniFile::VALUE> IniFile::VALUE::split(const char* delimiters) const
{
    const std::string_view delims = delimiters ? delimiters : "";
    std::vector<VALUE> pieces;
    size_t start = 0;
    for (;;) {
        const size_t p = delims.empty() ? std::string::npos : text.find_first_of(delims, start);
        VALUE piece;
        piece.text = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
        piece.owner = owner;
        piece.parent = this;
        piece.line = line;
        pieces.push_back(std::move(piece));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return pieces;
}

std::wstring IniFile::VALUE::getPlaceText(int lineOverride) const
{
    if (!owner) return {};
    try {
        std::wstring place;
        if (!owner->path_.empty()) {
            place = L"file=" + owner->path_;
            const int n = lineOverride != 0 ? lineOverride : line;
            if (n != 0) place += L"(line " + std::to_wstring(n) + L")";
        }
        std::string section, key;
        if (owner->findKeyOf(parent ? parent : this, section, key))
            place += L" section=" + String::utf8ToWide(section) + L" key=" + String::utf8ToWide(key);
        return place;
    } catch (const std::exception&) {
        return {};
    }
}

bool IniFile::findKeyOf(const VALUE* value, std::string& section, std::string& key) const
{
    for (const auto& [sectionName, keys] : sections_)
        for (const auto& [keyName, v] : keys)
            if (&v == value) {
                section = sectionName;
                key = keyName;
                return true;
            }
    return false;
}

// ---------------------------------------------------------------- SectionRef

const IniFile::VALUE& IniFile::SectionRef::findValue(const std::string& key) const
{
    const auto it = keys_->find(key);
    return it == keys_->end() ? emptyValue() : it->second;
}

const IniFile::VALUE& IniFile::SectionRef::getValue(const std::string& key) const
{
    const auto it = keys_->find(key);
    if (it == keys_->end())
        throw makeNoteException("System::IniFile::SectionRef::getValue", "ini file parameter undefined.",
                                String::toAnsi(getPlaceText(key)));
    return it->second;
}

std::wstring IniFile::SectionRef::getPlaceText(const std::string& key) const
{
    return L" section=" + String::utf8ToWide(*name_) + L" key=" + String::utf8ToWide(key);
}

// ---------------------------------------------------------------- Save

IniFile::Save::Save(const std::wstring& path) : path_(FileName::expanded(path)), uncaught_(std::uncaught_exceptions())
{
    Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path);
}

IniFile::Save::~Save()
{
    if (done_ || std::uncaught_exceptions() > uncaught_) return;
    try {
        close();
    } catch (const std::exception&) {
        // Already logged; the previous file is untouched.
    }
}

void IniFile::Save::writeSection(std::string_view name)
{
    if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
    text_ += '[';
    text_ += name;
    text_ += "]\r\n";
}

void IniFile::Save::writeValue(std::string_view key, const std::wstring& value)
{
    writeValue(key, std::string_view(String::wideToUtf8(value)));
}

void IniFile::Save::writeValue(std::string_view key, std::string_view value)
{
    if (const auto nul = key.find('\0'); nul != std::string_view::npos) key = key.substr(0, nul);
    if (const auto nul = value.find('\0'); nul != std::string_view::npos) value = value.substr(0, nul);
    text_ += key;
    text_ += '=';
    text_ += value;
    text_ += "\r\n";
}

std::string IniFile::Save::release()
{
    done_ = true;
    return std::move(text_);
}

void IniFile::Save::close()
{
    if (done_) return;
    done_ = true;
    File::saveReplacing(path_, text_);
}

// ---------------------------------------------------------------- IniFile

IniFile::~IniFile()
{
    if (!saveOnDestroy_) return;
    try {
        saveFile(path_);
    } catch (const std::exception&) {
        // The failure is logged where it was built; the previous file stays.
    }
}

const IniFile::VALUE& IniFile::emptyValue()
{
    static const VALUE value;
    return value;
}

void IniFile::loadFile(const std::wstring& path, bool merge, bool ansi)
{
    const std::wstring expandedPath = FileName::expanded(path);
    if (!merge) {
        path_ = expandedPath;
        sections_.clear();
    }
    Platform::Os::FileHandle handle;
    if (!handle.open(FileName::toNative(expandedPath), Platform::Os::OpenMode::Read)) return;
    std::string bytes;
    const int64_t size = handle.size();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        size_t done = 0;
        if (!handle.read(bytes.data(), bytes.size(), done)) done = 0;
        bytes.resize(done);
    }
    handle.close();
    parse(bytes, Source::File, merge, ansi, path);
    Log::verboseW("System::IniFile::loadFile", L"load ini file : %s (section=%d)", expandedPath,
                  static_cast<int>(sections_.size()));
}

void IniFile::loadMemory(const char* text)
{
    if (!text) return;
    parse(text, Source::Memory, false, false, std::wstring());
}

void IniFile::loadFilePart(std::string_view text, const std::wstring& path, int32_t firstLine)
{
    if (path_.empty()) path_ = FileName::expanded(path);
    parse(text, Source::File, false, false, path, firstLine);
}

void IniFile::parse(std::string_view text, Source source, bool merge, bool ansi, const std::wstring& callerPath,
                    int32_t firstLine)
{
    KeyTable* current = nullptr;
    const std::string* currentName = nullptr;
    int32_t lineNumber = firstLine - 1;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        std::string_view raw = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        ++lineNumber;
        // A line ends at a NUL, as memory text does and as the writer cuts
        // names and values: a name read past one would be written as another
        // section's or key's.
        if (const size_t nul = raw.find('\0'); nul != std::string_view::npos) raw = raw.substr(0, nul);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
        if (raw.empty() || raw.front() == ';') continue;
        std::string converted;
        if (ansi) {
            converted = Platform::Os::ansiToUtf8(raw);
            raw = converted;
        }
        if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']') {
            const auto it = sections_.try_emplace(std::string(raw.substr(1, raw.size() - 2))).first;
            current = &it->second;
            currentName = &it->first;
            continue;
        }
        const size_t eq = raw.find('=');
        if (eq != std::string_view::npos && current && !currentName->empty()) {
            VALUE value;
            value.text = std::string(raw.substr(eq + 1));
            value.owner = this;
            value.line = lineNumber;
            const auto [it, inserted] = current->try_emplace(std::string(raw.substr(0, eq)), std::move(value));
            if (!inserted) {
                if (source == Source::Memory)
                    Log::warn("System::IniFile::loadMemory", "parameter duplicate key? line=%d", lineNumber);
                else if (!merge)
                    Log::warnW("System::IniFile::loadFile", L"ini file parameter duplicate key? %s",
                               it->second.getPlaceText(lineNumber));
            }
            continue;
        }
        if (source == Source::Memory)
            Log::warn("System::IniFile::loadMemory", "illegal format. line=%d", lineNumber);
        else
            Log::warnW("System::IniFile::loadFile", L"ini file line illegal format. file=%s(line %d)", callerPath,
                       lineNumber);
    }
}

namespace {

// By the UTF-16 form; names whose invalid bytes decode alike keep a fixed
// order by their bytes.
bool utf16Less(const std::string& a, const std::string& b)
{
    const auto wa = String::toUtf16(String::utf8ToWide(a));
    const auto wb = String::toUtf16(String::utf8ToWide(b));
    return wa != wb ? wa < wb : a < b;
}

}  // namespace

std::vector<std::string> IniFile::sortedSectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& s : sections_) names.push_back(s.first);
    std::sort(names.begin(), names.end(), utf16Less);
    return names;
}

std::vector<std::string> IniFile::sortedKeys(const KeyTable& keys)
{
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto& k : keys) names.push_back(k.first);
    std::sort(names.begin(), names.end(), utf16Less);
    return names;
}

void IniFile::saveFile(const std::wstring& path) const
{
    Save save(path);
    for (const auto& name : sortedSectionNames()) {
        save.writeSection(name);
        const KeyTable& keys = sections_.at(name);
        for (const auto& key : sortedKeys(keys)) save.writeValue(key, std::string_view(keys.at(key).text));
    }
    save.close();
}

bool IniFile::hasSection(const std::string& name) const
{
    return sections_.count(name) != 0;
}

IniFile::SectionRef IniFile::getSection(const std::string& name) const
{
    const auto it = sections_.find(name);
    if (it == sections_.end()) return SectionRef(&sharedEmptyName(), &sharedEmptyKeys());
    return SectionRef(&it->first, &it->second);
}

IniFile::SectionRef IniFile::getIndexedSection(const std::string& name, int index) const
{
    std::string indexed = name + "." + std::to_string(index);
    if (indexed.size() > 63) indexed.resize(63);
    return getSection(indexed);
}

IniFile::KeyTable& IniFile::findOrCreateSection(const std::string& name)
{
    return sections_[name];
}

IniFile::VALUE& IniFile::getValue(const std::string& section, const std::string& key)
{
    KeyTable& keys = sections_[section];
    const auto [it, inserted] = keys.try_emplace(key);
    if (inserted) it->second.owner = this;
    return it->second;
}

}  // namespace System
