#include "panels/settings/TimeControlHook.h"

namespace Component {

TimeControlHooks& timeControlHooks()
{
    static TimeControlHooks hooks;
    return hooks;
}

}  // namespace Component
