// The tag aids of the text panel's box.
#include <algorithm>
#include <charconv>
#include <climits>
#include <string>

#include "panels/settings/EffectTextSettingControl.h"

namespace Component {

namespace {

bool isLineTerminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// Sign and digits at the start of the field, as strtol reads them; false
// when there is no digit or the value leaves the int range.
bool readSignedInt(std::wstring_view field, int64_t& value)
{
    if (field.empty() || (field[0] != L'+' && field[0] != L'-')) return false;
    int64_t v = 0;
    size_t i = 1;
    for (; i < field.size() && field[i] >= L'0' && field[i] <= L'9'; ++i) {
        v = v * 10 + (field[i] - L'0');
        if (v > int64_t{INT_MAX} + 1) return false;
    }
    if (i == 1) return false;
    if (field[0] == L'-') v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = v;
    return true;
}

// The value with its sign ("+" also for zero) into the buffer; its length.
size_t signedText(int64_t v, wchar_t (&out)[24])
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v < 0 ? -v : v).ptr;
    size_t n = 0;
    out[n++] = v < 0 ? L'-' : L'+';
    for (const char* p = digits; p != end; ++p) out[n++] = static_cast<wchar_t>(*p);
    return n;
}

}  // namespace

bool EffectTextSettingControl::isWholeTag(std::wstring_view t)
{
    if (t.size() < 3 || t.front() != L'<' || t.back() != L'>') return false;
    if (std::wstring_view(L"#@srwcp?").find(t[1]) == std::wstring_view::npos) return false;
    return std::none_of(t.begin() + 2, t.end() - 1, isLineTerminator);
}

bool EffectTextSettingControl::findTag(int position, int& open, int& close) const
{
    const int n = static_cast<int>(text.size());
    if (position < 0 || n == 0) return false;
    open = close = -1;
    for (int i = std::min(position, n - 1); i >= 0; --i) {
        const wchar_t c = text[static_cast<size_t>(i)];
        if (c < 0x20) return false;
        if (c == L'<') {
            open = i;
            break;
        }
        if (c == L'>' && i != position) return false;
    }
    if (open < 0) return false;
    for (int i = position; i < n; ++i) {
        const wchar_t c = text[static_cast<size_t>(i)];
        if (c < 0x20) return false;
        if (c == L'>') {
            close = i;
            break;
        }
        if (c == L'<' && i != position) return false;
    }
    return close > open;
}

int EffectTextSettingControl::addTagFieldValue(wchar_t letter, int field, int delta, int position)
{
    int open, close;
    if (!findTag(position, open, close) || close - open < 2 || text[static_cast<size_t>(open) + 1] != letter) return 0;
    // Fields from the character after the letter; a comma right before ">"
    // ends none.
    int start = open + 2, end = close, index = 0;
    for (int i = open + 2; i < close - 1; ++i) {
        if (text[static_cast<size_t>(i)] != L',') continue;
        if (index == field) {
            end = i;
            break;
        }
        ++index;
        start = i + 1;
    }
    const std::wstring_view value(text.data() + start, static_cast<size_t>(end - start));
    int64_t number;
    if (!readSignedInt(value, number)) return 0;
    // In 64 bits: a sum beyond the int range leaves the field as it is.
    const int64_t sum = number + delta;
    if (sum < INT_MIN || sum > INT_MAX) return 0;
    wchar_t replacement[24];
    const size_t length = signedText(sum, replacement);
    const size_t old = value.size();
    text.replace(static_cast<size_t>(start), old, replacement, length);
    return static_cast<int>(length) - static_cast<int>(old);
}

int EffectTextSettingControl::insertTagBefore(const std::wstring& tag, int position)
{
    int open, close;
    if (position > 0 && text[static_cast<size_t>(position) - 1] == L'>' && findTag(position - 1, open, close) &&
        close - open >= 2 && text[static_cast<size_t>(open) + 1] == tag[1])
        return 0;
    text.insert(static_cast<size_t>(position), tag);
    return static_cast<int>(tag.size());
}

int EffectTextSettingControl::insertTagAfter(const std::wstring& tag, int position)
{
    int open, close;
    if (position < static_cast<int>(text.size()) && text[static_cast<size_t>(position)] == L'<' &&
        findTag(position, open, close) && close - open >= 2 && text[static_cast<size_t>(open) + 1] == tag[1])
        return 0;
    text.insert(static_cast<size_t>(position), tag);
    return static_cast<int>(tag.size());
}

void EffectTextSettingControl::moveSelection(int start, int end)
{
    const bool caretAtEnd = cursor >= selectionEnd;
    selectionStart = start;
    selectionEnd = end;
    cursor = caretAtEnd ? end : start;
    anchor = caretAtEnd ? start : end;
}

void EffectTextSettingControl::nudgePosition(int dx, int dy)
{
    if (!item_ || !hasSelection()) return;
    static const std::wstring tag = L"<p+0,+0>";
    int s = selectionStart, e = selectionEnd;
    const int before = insertTagBefore(tag, s);
    s += before;
    e += before;
    insertTagAfter(tag, e);
    int d = addTagFieldValue(L'p', 0, dx, s - 1);
    s += d;
    e += d;
    d = addTagFieldValue(L'p', 1, dy, s - 1);
    s += d;
    e += d;
    addTagFieldValue(L'p', 0, -dx, e);
    addTagFieldValue(L'p', 1, -dy, e);
    moveSelection(s, e);
    updateText();
}

void EffectTextSettingControl::nudgeSize(int d)
{
    if (!item_ || !hasSelection()) return;
    static const std::wstring tag = L"<s+0>";
    int s = selectionStart, e = selectionEnd;
    const int before = insertTagBefore(tag, s);
    s += before;
    e += before;
    insertTagAfter(tag, e);
    const int change = addTagFieldValue(L's', 0, d, s - 1);
    s += change;
    e += change;
    addTagFieldValue(L's', 0, -d, e);
    moveSelection(s, e);
    updateText();
}

void EffectTextSettingControl::insertTag(const std::wstring& tag, const std::wstring& closing)
{
    int at;
    if (hasSelection()) {
        if (!closing.empty()) text.insert(static_cast<size_t>(selectionEnd), closing);
        at = selectionStart;
    } else {
        at = std::clamp(cursor, 0, static_cast<int>(text.size()));
    }
    text.insert(static_cast<size_t>(at), tag);
    const int length = static_cast<int>(tag.size());
    if (isWholeTag(tag)) {
        cursor = anchor = at + 2;
        selectionStart = at + 2;
        selectionEnd = at + length - 1;
    } else {
        cursor = anchor = at;
        selectionStart = at;
        selectionEnd = at + length;
    }
    updateText();
}

int EffectTextSettingControl::caretField(int first, int last, int& fieldFirst, int& fieldLast) const
{
    int index = 0;
    fieldFirst = first;
    fieldLast = last;
    for (int i = first; i <= last; ++i) {
        if (text[static_cast<size_t>(i)] != L',') continue;
        if (cursor <= i && i > fieldFirst) {
            fieldLast = i - 1;
            break;
        }
        fieldFirst = i + 1;
        ++index;
    }
    return index;
}

void EffectTextSettingControl::replaceSelection(const std::wstring& value)
{
    if (!hasSelection()) return;
    const int s = selectionStart, e = selectionEnd;
    text.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
    cursor = anchor = s;
    selectionStart = selectionEnd = 0;
    insertTag(value, L"");
}

}  // namespace Component
