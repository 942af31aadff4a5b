#include "platform/draw/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace Platform::Draw {

namespace {

constexpr HRESULT invalidData = static_cast<HRESULT>(0x8007000D);  // ERROR_INVALID_DATA

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Named {
    const char* name;
    uint32_t rgb;
};
constexpr Named names[] = {
    {"black", 0x000000},  {"silver", 0xc0c0c0}, {"gray", 0x808080},   {"grey", 0x808080},    {"white", 0xffffff},
    {"maroon", 0x800000}, {"red", 0xff0000},    {"purple", 0x800080}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"lime", 0x00ff00},   {"olive", 0x808000},  {"yellow", 0xffff00}, {"navy", 0x000080},    {"blue", 0x0000ff},
    {"teal", 0x008080},   {"aqua", 0x00ffff},   {"orange", 0xffa500}, {"magenta", 0xff00ff}, {"cyan", 0x00ffff},
};

bool parseNumber(std::string text, float& value, bool& percent)
{
    text = trim(text);
    percent = !text.empty() && text.back() == '%';
    if (percent) text.pop_back();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The value of one property in a style attribute ("a:b; fill: red").
bool styleProperty(const std::string& style, const char* name, size_t& start, size_t& end)
{
    size_t pos = 0;
    while (pos <= style.size()) {
        size_t semi = style.find(';', pos);
        if (semi == std::string::npos) semi = style.size();
        const size_t colon = style.find(':', pos);
        if (colon != std::string::npos && colon < semi && lower(trim(style.substr(pos, colon - pos))) == name) {
            start = colon + 1;
            end = semi;
            return true;
        }
        pos = semi + 1;
    }
    return false;
}

std::string attribute(xmlNode* node, const char* name, bool& present)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    present = value != nullptr;
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::string colorText(const Color& c)
{
    auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    char text[64];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    if (c.a >= 1) return text;
    // The alpha without the C locale's decimal sign.
    char alpha[32];
    const auto end = std::to_chars(alpha, alpha + sizeof alpha, std::clamp(c.a, 0.0f, 1.0f)).ptr;
    return "rgba(" + std::to_string(channel(c.r)) + "," + std::to_string(channel(c.g)) + "," +
           std::to_string(channel(c.b)) + "," + std::string(alpha, end) + ")";
}

// Entities would let a small file grow without bound (and librsvg expand them
// again): a document that declares or uses any is refused.
bool acceptable(xmlNode* node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ENTITY_REF_NODE || node->type == XML_ENTITY_DECL || node->type == XML_XINCLUDE_START)
            return false;
        if (node->children && node->type == XML_ELEMENT_NODE && !acceptable(node->children)) return false;
    }
    return true;
}

std::once_flag xmlInitialised;

}  // namespace

bool parseSvgColor(const std::string& raw, Color& color)
{
    const std::string text = lower(trim(raw));
    if (text.empty()) return false;
    if (text[0] == '#') {
        const std::string hex = text.substr(1);
        int d[8];
        for (size_t i = 0; i < hex.size() && i < 8; ++i)
            if ((d[i] = hexDigit(hex[i])) < 0) return false;
        if (hex.size() == 3 || hex.size() == 4) {
            color = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f,
                     hex.size() == 4 ? d[3] * 17 / 255.0f : 1};
            return true;
        }
        if (hex.size() == 6 || hex.size() == 8) {
            color = {(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f,
                     hex.size() == 8 ? (d[6] * 16 + d[7]) / 255.0f : 1};
            return true;
        }
        return false;
    }
    const bool rgba = text.rfind("rgba(", 0) == 0;
    if (rgba || text.rfind("rgb(", 0) == 0) {
        if (text.back() != ')') return false;
        const size_t open = text.find('(');
        std::string inner = text.substr(open + 1, text.size() - open - 2);
        std::replace(inner.begin(), inner.end(), ',', ' ');
        std::vector<std::string> parts;
        size_t pos = 0;
        while (pos < inner.size()) {
            while (pos < inner.size() && inner[pos] == ' ') ++pos;
            size_t next = inner.find(' ', pos);
            if (next == std::string::npos) next = inner.size();
            if (next > pos) parts.push_back(inner.substr(pos, next - pos));
            pos = next;
        }
        if (parts.size() != 3 && parts.size() != 4) return false;
        float v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < parts.size(); ++i) {
            bool percent;
            if (!parseNumber(parts[i], v[i], percent)) return false;
            v[i] = i < 3 ? (percent ? v[i] / 100 : v[i] / 255) : (percent ? v[i] / 100 : v[i]);
            v[i] = std::clamp(v[i], 0.0f, 1.0f);
        }
        color = {v[0], v[1], v[2], v[3]};
        return true;
    }
    for (const Named& n : names) {
        if (text == n.name) {
            color = {((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f, (n.rgb & 0xff) / 255.0f, 1};
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ element

bool SvgElement::isAttributeSpecified(const char* name) const
{
    if (!node_) return false;
    bool present;
    attribute(node_, name, present);
    if (present) return true;
    if (std::strcmp(name, "fill") != 0) return false;
    const std::string style = attribute(node_, "style", present);
    size_t start, end;
    return present && styleProperty(style, name, start, end);
}

HRESULT SvgElement::getPaint(const char* name, SvgPaint& paint) const
{
    paint = {};
    if (!node_) return E_INVALIDARG;
    bool present;
    std::string value;
    const std::string style = attribute(node_, "style", present);
    size_t start, end;
    if (present && std::strcmp(name, "fill") == 0 && styleProperty(style, name, start, end)) {
        value = style.substr(start, end - start);
    } else {
        value = attribute(node_, name, present);
        if (!present) return E_INVALIDARG;
    }
    std::string text = lower(trim(value));
    // "!important" and a fallback after a reference change nothing here.
    if (text == "none") return S_OK;
    if (parseSvgColor(text, paint.color))
        paint.type = SvgPaint::Type::color;
    else
        paint.type = SvgPaint::Type::other;
    return S_OK;
}

HRESULT SvgElement::setColor(const char* name, const Color& color)
{
    if (!node_) return E_INVALIDARG;
    const std::string text = colorText(color);
    bool present;
    std::string style = attribute(node_, "style", present);
    size_t start, end;
    if (present && std::strcmp(name, "fill") == 0 && styleProperty(style, name, start, end)) {
        style.replace(start, end - start, text);
        xmlSetProp(node_, reinterpret_cast<const xmlChar*>("style"), reinterpret_cast<const xmlChar*>(style.c_str()));
        return S_OK;
    }
    if (!xmlSetProp(node_, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(text.c_str())))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT SvgElement::setFloat(const char* name, float value)
{
    if (!node_ || !std::isfinite(value)) return E_INVALIDARG;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = 0;
    if (!xmlSetProp(node_, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(text)))
        return E_OUTOFMEMORY;
    return S_OK;
}

SvgElement SvgElement::firstChild() const
{
    if (!node_) return {};
    for (xmlNode* n = node_->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return SvgElement(n);
    return {};
}

SvgElement SvgElement::nextSibling() const
{
    if (!node_) return {};
    for (xmlNode* n = node_->next; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return SvgElement(n);
    return {};
}

// ----------------------------------------------------------------- document

SvgDocument::~SvgDocument()
{
    if (doc_) xmlFreeDoc(doc_);
}

HRESULT SvgDocument::create(const void* bytes, size_t size, SizeU viewport, std::shared_ptr<SvgDocument>& document)
{
    document.reset();
    std::call_once(xmlInitialised, [] { xmlInitParser(); });
    if (!bytes || size == 0 || size > 0x7fffffff) return invalidData;
    xmlDoc* doc = xmlReadMemory(static_cast<const char*>(bytes), static_cast<int>(size), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return invalidData;
    std::shared_ptr<SvgDocument> made(new SvgDocument);
    made->doc_ = doc;
    made->viewport_ = viewport;
    // A document type may only name the SVG DTD; one that declares entities
    // is refused, and none is kept for librsvg to read.
    for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd) continue;
        if (dtd->entities || dtd->pentities || !acceptable(dtd->children)) return invalidData;
    }
    if (doc->intSubset) {
        xmlDtd* dtd = doc->intSubset;
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        xmlFreeDtd(dtd);
        doc->intSubset = nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "svg") != 0) return invalidData;
    if (!acceptable(doc->children)) return invalidData;
    document = std::move(made);
    return S_OK;
}

SvgElement SvgDocument::root() const
{
    return SvgElement(xmlDocGetRootElement(doc_));
}

HRESULT SvgDocument::render(cairo_t* cr) const
{
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(doc_, &text, &length);
    if (!text) return E_OUTOFMEMORY;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(text, static_cast<gsize>(length), &error);
    xmlFree(text);
    if (!handle) {
        if (error) g_error_free(error);
        return invalidData;
    }
    rsvg_handle_set_dpi(handle, 96);
    const RsvgRectangle viewport{0, 0, static_cast<double>(viewport_.width), static_cast<double>(viewport_.height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    g_object_unref(handle);
    return drawn ? S_OK : invalidData;
}

}  // namespace Platform::Draw
