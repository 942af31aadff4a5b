#include "core/StringCompare.h"

#include "core/StringConvert.h"
#include "platform/ui/Collate.h"

namespace System {

int compareNatural(std::wstring_view a, std::wstring_view b)
{
    return Platform::Ui::compareNatural(String::toUtf16(a), String::toUtf16(b));
}

}  // namespace System
