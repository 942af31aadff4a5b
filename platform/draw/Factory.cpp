#include "platform/draw/Factory.h"

#include <cmath>

namespace Platform::Draw {

HRESULT Factory::create(std::shared_ptr<Factory>& factory)
{
    factory = std::make_shared<Factory>();
    return S_OK;
}

HRESULT Factory::createPathGeometry(std::shared_ptr<PathGeometry>& path)
{
    path = std::make_shared<PathGeometry>();
    return S_OK;
}

HRESULT Factory::createTransformedGeometry(const std::shared_ptr<const Geometry>& source, const Matrix& matrix,
                                           std::shared_ptr<TransformedGeometry>& geometry)
{
    geometry.reset();
    if (!source) return E_INVALIDARG;
    geometry = std::make_shared<TransformedGeometry>(source, matrix);
    return S_OK;
}

HRESULT Factory::createStrokeStyle(const StrokeStyleProperties& properties, const float* dashes, uint32_t count,
                                   std::shared_ptr<StrokeStyle>& style)
{
    style.reset();
    const bool custom = properties.dashStyle == DashStyle::custom;
    if (static_cast<uint32_t>(properties.dashStyle) > 5 || static_cast<uint32_t>(properties.lineJoin) > 3 ||
        static_cast<uint32_t>(properties.startCap) > 3 || static_cast<uint32_t>(properties.endCap) > 3 ||
        static_cast<uint32_t>(properties.dashCap) > 3 || !std::isfinite(properties.miterLimit) ||
        !std::isfinite(properties.dashOffset))
        return E_INVALIDARG;
    // Direct2D: dashes come only with the custom style, which needs them.
    if (custom != (dashes != nullptr && count > 0)) return E_INVALIDARG;
    std::vector<float> pattern;
    if (custom) {
        for (uint32_t i = 0; i < count; ++i) {
            if (!(dashes[i] >= 0) || !std::isfinite(dashes[i])) return E_INVALIDARG;
            pattern.push_back(dashes[i]);
        }
    }
    style = std::make_shared<StrokeStyle>(properties, std::move(pattern));
    return S_OK;
}

HRESULT Factory::createDevice(const std::shared_ptr<Gpu::Device>& gpu, std::shared_ptr<Device>& device)
{
    device = std::make_shared<Device>(shared_from_this(), gpu);
    return S_OK;
}

}  // namespace Platform::Draw
