#include "effect/EffectItemText.h"

#include <algorithm>
#include <stdexcept>

#include "core/StringConvert.h"

namespace Effect {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("invalid hex text.");
}

}  // namespace

EffectItemText::EffectItemText(EffectBase& owner, std::wstring name, std::wstring text)
    : EffectItem(owner, typeText, std::move(name)), text(std::move(text))
{
}

void EffectItemText::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemText>(other, "Effect::EffectItemText::copyFrom");
    if (o.prefixLength == 0 && o.suffixLength == 0) {
        text = o.text;
        return;
    }
    // The current text may be shorter than the remembered prefix and suffix:
    // both are cut to what it holds, and never overlap.
    const size_t length = text.size();
    const size_t prefix = std::min<size_t>(std::max(o.prefixLength, 0), length);
    const size_t suffix = std::min<size_t>(std::max(o.suffixLength, 0), length - prefix);
    text = text.substr(0, prefix) + o.text + text.substr(length - suffix);
}

bool EffectItemText::isEqual(const EffectItem& other) const
{
    return text == same<EffectItemText>(other, "Effect::EffectItemText::isEqual").text;
}

std::unique_ptr<EffectItem> EffectItemText::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemText(*this));
}

std::string EffectItemText::toString() const
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\0') break;  // legacy texts are padded with zeros
        if (c == L'\\') {
            escaped += L"\\\\";
        } else if (c == L'\r') {
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            escaped += L"\\n";
        } else if (c == L'\n') {
            escaped += L"\\n";
        } else {
            escaped += c;
        }
    }
    return System::String::wideToUtf8(escaped);
}

void EffectItemText::fromString(std::string_view utf8)
{
    const std::wstring source = System::String::utf8ToWide(utf8);
    std::wstring result;
    result.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const wchar_t c = source[i];
        if (c == L'\\' && i + 1 < source.size()) {
            const wchar_t next = source[i + 1];
            if (next == L'\\') {
                result += L'\\';
                ++i;
                continue;
            }
            if (next == L'n') {
                result += L'\n';
                ++i;
                continue;
            }
        }
        result += c;
    }
    text = std::move(result);
}

void EffectItemText::fromKmoString(std::string_view value, const std::wstring& key, const std::wstring&, bool)
{
    if (key != L"text") {
        fromString(value);
        return;
    }
    std::u16string units;
    units.reserve(value.size() / 4);
    for (size_t i = 0; i + 4 <= value.size(); i += 4) {
        const int low = hexDigit(value[i]) * 16 + hexDigit(value[i + 1]);
        const int high = hexDigit(value[i + 2]) * 16 + hexDigit(value[i + 3]);
        units.push_back(static_cast<char16_t>(high << 8 | low));
    }
    text = System::String::fromUtf16(units);
}

void EffectItemText::getChangedRange(EffectItemText& after)
{
    const std::wstring& a = text;
    const std::wstring& b = after.text;
    size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    if (p == a.size() && p == b.size()) return;
    size_t s = 0;
    while (a.size() >= s + 1 + p && b.size() >= s + 1 + p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    prefixLength = after.prefixLength = static_cast<int32_t>(p);
    suffixLength = after.suffixLength = static_cast<int32_t>(s);
    text = a.substr(p, a.size() - s - p);
    after.text = b.substr(p, b.size() - s - p);
}

EffectItemString::EffectItemString(EffectBase& owner, std::wstring name, std::wstring text)
    : EffectItem(owner, typeString, std::move(name)), text(std::move(text))
{
}

void EffectItemString::copyFrom(const EffectItem& other)
{
    text = same<EffectItemString>(other, "Effect::EffectItemString::copyFrom").text;
}

bool EffectItemString::isEqual(const EffectItem& other) const
{
    return text == same<EffectItemString>(other, "Effect::EffectItemString::isEqual").text;
}

std::unique_ptr<EffectItem> EffectItemString::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemString(*this));
}

std::string EffectItemString::toString() const
{
    return System::String::wideToUtf8(text);
}

void EffectItemString::fromString(std::string_view utf8)
{
    text = System::String::utf8ToWide(utf8);
}

}  // namespace Effect
