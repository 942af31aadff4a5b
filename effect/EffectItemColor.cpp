#include "effect/EffectItemColor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "effect/ItemText.h"

namespace Effect {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One hexadecimal pair read the way a base-16 integer reader reads it: the
// first character must be a digit, the second is taken when it is one.
uint8_t readPair(char first, char second)
{
    const int high = hexValue(first);
    if (high < 0) throw std::invalid_argument("RGB argument is invalid.");
    const int low = hexValue(second);
    return static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
}

uint8_t channel(double value)
{
    const double scaled = std::round(static_cast<double>(static_cast<float>(value) * 0.06225586f));
    return static_cast<uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

}  // namespace

EffectItemColor::EffectItemColor(EffectBase& owner, std::wstring name, uint8_t red, uint8_t green, uint8_t blue,
                                 bool unset, uint8_t type)
    : EffectItem(owner, type, std::move(name)), red(red), green(green), blue(blue), unset(unset)
{
}

void EffectItemColor::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemColor>(other, "Effect::EffectItemColor::copyFrom");
    red = o.red;
    green = o.green;
    blue = o.blue;
    unset = o.unset;
}

bool EffectItemColor::isEqual(const EffectItem& other) const
{
    const auto& o = same<EffectItemColor>(other, "Effect::EffectItemColor::isEqual");
    return red == o.red && green == o.green && blue == o.blue && unset == o.unset;
}

std::unique_ptr<EffectItem> EffectItemColor::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemColor(*this));
}

std::string EffectItemColor::toString() const
{
    if (unset) return {};
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (const uint8_t v : {red, green, blue}) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

void EffectItemColor::fromString(std::string_view text)
{
    if (text.empty()) {
        red = green = blue = 0;
        unset = true;
        return;
    }
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    const std::string_view core = text.substr(begin, end - begin);
    // Any other length keeps the colour; the item counts as set either way.
    if (core.size() == 6) {
        const uint8_t r = readPair(core[0], core[1]);
        const uint8_t g = readPair(core[2], core[3]);
        const uint8_t b = readPair(core[4], core[5]);
        red = r;
        green = g;
        blue = b;
    }
    unset = false;
}

void EffectItemColor::fromNumberString(std::string_view text)
{
    int32_t n;
    try {
        n = ItemText::toInt(text);
    } catch (const std::exception&) {
        fromString(text);
        return;
    }
    red = static_cast<uint8_t>((n >> 16) & 255);
    green = static_cast<uint8_t>((n >> 8) & 255);
    blue = static_cast<uint8_t>(n & 255);
    unset = false;
}

void EffectItemColor::fromKmoString(std::string_view value, const std::wstring& key, const std::wstring&,
                                    bool integerForm)
{
    if (key.starts_with(L"no_")) {
        try {
            if (ItemText::toInt(value) > 0) {
                red = green = blue = 0;
                unset = true;
            }
        } catch (const std::exception&) {
        }
        return;
    }
    if (key.starts_with(L"color_yc")) {
        if (value.size() != 12) return;
        double ycc[3];
        for (int i = 0; i < 3; ++i) {
            const char* p = value.data() + 4 * i;
            const int low = readPair(p[0], p[1]);
            const int high = readPair(p[2], p[3]);
            if (hexValue(p[1]) < 0 || hexValue(p[3]) < 0) throw std::invalid_argument("RGB argument is invalid.");
            ycc[i] = static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
        }
        const double y = ycc[0], cb = ycc[1], cr = ycc[2];
        red = channel(y + 1.402 * cr);
        green = channel(y - 0.344 * cb - 0.714 * cr);
        blue = channel(y + 1.772 * cb);
        unset = false;
        return;
    }
    if (integerForm) {
        fromNumberString(value);
        return;
    }
    fromString(value);
}

std::array<float, 4> EffectItemColor::getColorF() const
{
    return {red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f};
}

}  // namespace Effect
