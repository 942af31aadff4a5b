// SVG figures as a user drops them: read, inspected fill by fill, recoloured,
// resized and drawn into a small window image.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/draw/Factory.h"
#include "platform/draw/SvgDocument.h"

using namespace Platform::Draw;

namespace {

void visit(SvgElement element, int depth)
{
    if (depth > 64) return;
    for (; element; element = element.nextSibling()) {
        if (element.isAttributeSpecified("fill")) {
            SvgPaint paint;
            if (!failed(element.getPaint("fill", paint)) && paint.type == SvgPaint::Type::color)
                element.setColor("fill", {0, 0, 1, paint.color.a});
        }
        visit(element.firstChild(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<DeviceContext> context = [] {
        std::shared_ptr<Factory> factory;
        Factory::create(factory);
        std::shared_ptr<Device> device;
        factory->createDevice(nullptr, device);
        std::shared_ptr<DeviceContext> made;
        device->createDeviceContext(made);
        return made;
    }();
    static std::shared_ptr<Bitmap> window = [] {
        std::shared_ptr<Bitmap> made;
        context->createWindowBitmap({64, 64}, made);
        return made;
    }();
    std::shared_ptr<SvgDocument> document;
    if (failed(context->createSvgDocument(data, size, {1, 1}, document))) return 0;
    SvgElement root = document->root();
    visit(root, 0);
    root.setFloat("width", 64);
    root.setFloat("height", 64);
    document->setViewportSize({64, 64});
    context->setTarget(window);
    context->beginDraw();
    context->drawSvgDocument(*document);
    context->endDraw();
    context->setTarget(nullptr);
    return 0;
}
