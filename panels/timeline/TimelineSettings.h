#pragma once
// The timeline's display switches, kept in section "Edit" of the main
// settings file beside the edit service's own keys.
#include <cstdint>

#include "core/Config.h"

namespace Component {

struct TimelineSettings {
    using Int = System::Config::Int;

    // Loads the section from the main settings file (defaults without one).
    TimelineSettings();
    // Writes the section back into the main settings file.
    ~TimelineSettings();
    TimelineSettings(const TimelineSettings&) = delete;
    TimelineSettings& operator=(const TimelineSettings&) = delete;

    System::Config::Section section{"Edit"};
    int32_t displayLayerRange = 1;
    Int displayLayerRangeParam{section, "DisplayLayerRange", &displayLayerRange, 1};
    int32_t tempoGrid = 0;
    Int tempoGridParam{section, "TempoGrid", &tempoGrid, 0};
    int32_t showMoveObjectTime = 1;
    Int showMoveObjectTimeParam{section, "ShowMoveObjectTime", &showMoveObjectTime, 1};
    int32_t layerWheelMode = 0;
    Int layerWheelModeParam{section, "LayerWheelMode", &layerWheelMode, 0};
    int32_t displayObjectNameFromHead = 0;
    Int displayObjectNameFromHeadParam{section, "DisplayObjectNameFromHead", &displayObjectNameFromHead, 0};
    int32_t displayWaveform = 1;
    Int displayWaveformParam{section, "DisplayWaveform", &displayWaveform, 1};
    int32_t hideObjectNameWaveform = 0;
    Int hideObjectNameWaveformParam{section, "HideObjectNameWaveform", &hideObjectNameWaveform, 0};
    int32_t displayAbsoluteWaveform = 0;
    Int displayAbsoluteWaveformParam{section, "DisplayAbsoluteWaveform", &displayAbsoluteWaveform, 0};
    int32_t displayScrollBarUp = 0;
    Int displayScrollBarUpParam{section, "displayScrollBarUp", &displayScrollBarUp, 0};
    int32_t separateVideoAudio = 0;
    Int separateVideoAudioParam{section, "SeparateVideoAudio", &separateVideoAudio, 0};
};

}  // namespace Component
