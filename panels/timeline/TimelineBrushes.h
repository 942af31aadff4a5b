#pragma once
// The theme brushes the timeline draws with, by their place in the window's list.
namespace Component::TimelineBrush {

enum : int {
    Background = 0,
    Border = 6,
    BorderSelect = 8,
    Text = 14,
    TextDisable = 15,
    Layer = 28,
    LayerHeader = 29,
    LayerHover = 30,
    LayerDisable = 31,
    LayerRange = 32,
    LayerRangeFrame = 33,
    ObjectVideo = 34,
    ObjectVideoSelect = 35,
    ObjectVideoFilter = 36,
    ObjectVideoFilterSelect = 37,
    ObjectAudio = 38,
    ObjectAudioSelect = 39,
    ObjectAudioFilter = 40,
    ObjectAudioFilterSelect = 41,
    ObjectControl = 42,
    ObjectControlSelect = 43,
    ObjectAudioFade = 44,
    ClippingObjectFade = 45,
    ObjectHover = 47,
    ObjectSection = 48,
    ObjectWaveformFirst = 49,
    ObjectWaveformSecond = 50,
    FrameRangeSelect = 51,
    FrameRangeOutside = 52,
    FrameCursor = 53,
    FrameCursorWide = 54,
    PlayerCursor = 55,
    GuideLine = 56,
};

}  // namespace Component::TimelineBrush
