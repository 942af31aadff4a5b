#pragma once
// Direct2D's factory: geometries, stroke styles, the device over the GPU,
// and the drawing lock that stands for ID2D1Multithread. Whoever holds both
// takes the GPU lock first.
#include <memory>
#include <mutex>

#include "platform/draw/Brush.h"
#include "platform/draw/DeviceContext.h"
#include "platform/draw/Geometry.h"

namespace Platform::Draw {

class Multithread {
public:
    void enter() { lock_.lock(); }
    void leave() { lock_.unlock(); }

private:
    std::recursive_mutex lock_;
};

class Factory : public std::enable_shared_from_this<Factory> {
public:
    static HRESULT create(std::shared_ptr<Factory>& factory);

    HRESULT createPathGeometry(std::shared_ptr<PathGeometry>& path);
    HRESULT createTransformedGeometry(const std::shared_ptr<const Geometry>& source, const Matrix& matrix,
                                      std::shared_ptr<TransformedGeometry>& geometry);
    // dashes: the custom pattern in stroke widths (DashStyle::custom only).
    HRESULT createStrokeStyle(const StrokeStyleProperties& properties, const float* dashes, uint32_t count,
                              std::shared_ptr<StrokeStyle>& style);
    // gpu may be null: its contexts then draw only into window images.
    HRESULT createDevice(const std::shared_ptr<Gpu::Device>& gpu, std::shared_ptr<Device>& device);

    Multithread& multithread() { return multithread_; }

private:
    Multithread multithread_;
};

}  // namespace Platform::Draw
