#pragma once
// Stroke styles and brushes. Colours are straight; Cairo premultiplies them
// on the way into a premultiplied target, as Direct2D does.
#include <memory>
#include <vector>

#include "platform/draw/Types.h"

typedef struct _cairo cairo_t;

namespace Platform::Draw {

class StrokeStyle {
public:
    StrokeStyle(const StrokeStyleProperties& properties, std::vector<float> dashes)
        : properties_(properties), dashes_(std::move(dashes))
    {
    }
    const StrokeStyleProperties& properties() const { return properties_; }
    // The custom dashes as given (in stroke widths).
    const std::vector<float>& dashes() const { return dashes_; }
    // Sets width, caps, join, miter limit and dashes on the context. Without
    // a style Direct2D strokes with flat caps, miter joins and a limit of 10.
    static void apply(cairo_t* cr, const StrokeStyle* style, float width);
    // How far a stroke of that width may reach beyond its path.
    static double reach(const StrokeStyle* style, float width);

private:
    StrokeStyleProperties properties_;
    std::vector<float> dashes_;
};

class Brush {
public:
    virtual ~Brush() = default;
    void setOpacity(float opacity) { opacity_ = opacity; }
    float opacity() const { return opacity_; }
    // Makes the brush the context's source; its points are in the context's
    // user space.
    virtual void applyTo(cairo_t* cr) const = 0;

protected:
    float opacity_ = 1;
};

class SolidColorBrush : public Brush {
public:
    explicit SolidColorBrush(const Color& color) : color_(color) {}
    void setColor(const Color& color) { color_ = color; }
    const Color& color() const { return color_; }
    void applyTo(cairo_t* cr) const override;

private:
    Color color_;
};

class GradientStopCollection {
public:
    GradientStopCollection(std::vector<GradientStop> stops, Gamma gamma, ExtendMode extend)
        : stops_(std::move(stops)), gamma_(gamma), extend_(extend)
    {
    }
    const std::vector<GradientStop>& stops() const { return stops_; }
    Gamma gamma() const { return gamma_; }
    ExtendMode extendMode() const { return extend_; }

private:
    std::vector<GradientStop> stops_;
    Gamma gamma_;
    ExtendMode extend_;
};

class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const LinearGradientBrushProperties& properties,
                        std::shared_ptr<const GradientStopCollection> stops)
        : properties_(properties), stops_(std::move(stops))
    {
    }
    void setStartPoint(Point p) { properties_.startPoint = p; }
    void setEndPoint(Point p) { properties_.endPoint = p; }
    Point startPoint() const { return properties_.startPoint; }
    Point endPoint() const { return properties_.endPoint; }
    const GradientStopCollection& stops() const { return *stops_; }
    void applyTo(cairo_t* cr) const override;

private:
    LinearGradientBrushProperties properties_;
    std::shared_ptr<const GradientStopCollection> stops_;
};

}  // namespace Platform::Draw
