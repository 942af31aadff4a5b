#pragma once
// The bitmap header and the wave format that pictures and sound are described
// with when they pass to plug-ins, codecs and files: defined once, in the
// plug-in interface, so that the host and plug-ins read the same records.
#include "plugin/sdk/PluginTypes.h"
