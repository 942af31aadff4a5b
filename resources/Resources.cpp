#include "resources/Resources.h"

namespace Resources {

const Resource* find(std::wstring_view name)
{
    for (const Resource& r : all())
        if (name == r.name) return &r;
    return nullptr;
}

}  // namespace Resources
