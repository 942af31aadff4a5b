#include "media/resource/StrokeStyleList.h"

#include "core/Failure.h"
#include "media/Direct2DService.h"

namespace Resource {

namespace {

using namespace Platform::Draw;

struct StyleRow {
    CapStyle cap;
    LineJoin join;
    float miterLimit;
    DashStyle dash;
};

constexpr StyleRow rows[StrokeStyleList::count] = {
    {CapStyle::flat, LineJoin::miter, 10.0f, DashStyle::custom},
    {CapStyle::flat, LineJoin::miter, 10.0f, DashStyle::dash},
    {CapStyle::round, LineJoin::round, 1.0f, DashStyle::solid},
    {CapStyle::flat, LineJoin::bevel, 1.0f, DashStyle::solid},
};

}  // namespace

StrokeStyleList::StrokeStyleList()
{
    for (int i = 0; i < count; ++i) {
        styles[i].setGenerator(
            [i](std::shared_ptr<StrokeStyle>* slot) {
                const StyleRow& row = rows[i];
                StrokeStyleProperties properties;
                properties.startCap = properties.endCap = properties.dashCap = row.cap;
                properties.lineJoin = row.join;
                properties.miterLimit = row.miterLimit;
                properties.dashStyle = row.dash;
                properties.dashOffset = 0;
                static constexpr float dotted[] = {3.0f, 3.0f};
                const bool custom = row.dash == DashStyle::custom;
                const HRESULT hr = Media::Direct2DService::Get().factory->createStrokeStyle(
                    properties, custom ? dotted : nullptr, custom ? 2 : 0, *slot);
                if (failed(hr))
                    throw System::makeHResultException("Direct2DService::Get().factory->CreateStrokeStyle",
                                                       "Resource::StrokeStyleList::StrokeStyleList", hr);
            },
            "Media::ComResource<struct ID2D1StrokeStyle>::createResource");
    }
}

}  // namespace Resource
