#pragma once
// SVG documents: read with libxml2 (no network, no entities, no document
// type), inspected and changed element by element, and drawn by librsvg from
// memory with no base file, so a figure can never pull in other files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw/Types.h"

typedef struct _cairo cairo_t;
typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

namespace Platform::Draw {

struct SvgPaint {
    enum class Type { none, color, other } type = Type::none;
    Color color;
};

// A handle to one element of a document; empty past the last sibling.
class SvgElement {
public:
    SvgElement() = default;
    explicit SvgElement(xmlNode* node) : node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }

    // "fill" counts as specified both as an attribute and in the element's
    // style attribute (as editors such as Inkscape write it); the style wins.
    bool isAttributeSpecified(const char* name) const;
    // The paint of an attribute that holds one; other() for references,
    // currentColor, inherit and names not known.
    HRESULT getPaint(const char* name, SvgPaint& paint) const;
    // Rewrites the colour where the paint is specified (attribute or style),
    // or sets it as an attribute when it is not.
    HRESULT setColor(const char* name, const Color& color);
    HRESULT setFloat(const char* name, float value);

    SvgElement firstChild() const;
    SvgElement nextSibling() const;

private:
    xmlNode* node_ = nullptr;
};

class SvgDocument {
public:
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // E_INVALIDARG (D2DERR-like) for bytes that are not an SVG document this
    // layer accepts: malformed XML, entity declarations or references, a root
    // other than svg.
    static HRESULT create(const void* bytes, size_t size, SizeU viewport, std::shared_ptr<SvgDocument>& document);

    SvgElement root() const;
    void setViewportSize(SizeU size) { viewport_ = size; }
    SizeU viewportSize() const { return viewport_; }

    // Layer internals: draws the document laid out in its viewport.
    HRESULT render(cairo_t* cr) const;

private:
    SvgDocument() = default;
    xmlDoc* doc_ = nullptr;
    SizeU viewport_;
};

// Parses an SVG colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() and the
// basic colour names; false for anything else.
bool parseSvgColor(const std::string& text, Color& color);

}  // namespace Platform::Draw
