#pragma once
// One process-wide slot for a callback that a call taking a bare function
// pointer reaches (the report list's sort): the caller fills it, makes the
// call, then empties it. UI thread only.
#include <functional>

#include "core/Failure.h"

namespace System {

template <class R, class... A>
class StaticCallback {
public:
    static void setCallback(std::function<R(A...)> f) { slot() = std::move(f); }
    // Throws "no callback." while the slot is empty.
    static R callbackStatic(A... a)
    {
        if (!slot())
            throw makeMessageException("System::StaticCallback<int,__int64,__int64,__int64>::callbackStatic",
                                       "no callback.");
        return slot()(a...);
    }
    static std::function<R(A...)>& slot()
    {
        static std::function<R(A...)> s;
        return s;
    }
};

}  // namespace System
