#include "plugin/ScratchBuffers.h"

#include "core/Failure.h"
#include "core/Singleton.h"

namespace Plugin {

ScratchBuffers& ScratchBuffers::get()
{
    if (ScratchBuffers* buffers = System::getInstance<ScratchBuffers>()) return *buffers;
    throw System::makeMessageException("Plugin::ScratchBuffers::get", "scratch buffers not created.");
}

}  // namespace Plugin
