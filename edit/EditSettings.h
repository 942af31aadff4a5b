#pragma once
// The settings section "Edit" that the editing user interface reads, bound
// to the main settings file while the edit service lives.
#include <cstdint>
#include <string>

#include "core/Config.h"

namespace Edit {

struct EditSettings {
    using Int = System::Config::Int;
    using Text = System::Config::String;

    System::Config::Section section{"Edit"};
    int32_t editResume = 0;
    Int editResumeParam{section, "EditResume", &editResume, 0};
    int32_t autoBackup = 1;
    Int autoBackupParam{section, "AutoBackup", &autoBackup, 1};
    int32_t autoBackupInterval = 5;
    Int autoBackupIntervalParam{section, "AutoBackupInterval", &autoBackupInterval, 5};
    int32_t autoBackupFileMax = 20;
    Int autoBackupFileMaxParam{section, "AutoBackupFileMax", &autoBackupFileMax, 20};
    int32_t historyFileMax = 10;
    Int historyFileMaxParam{section, "HistoryFileMax", &historyFileMax, 10};
    int32_t layerObjectMoveSnap = 1;
    Int layerObjectMoveSnapParam{section, "LayerObjectMoveSnap", &layerObjectMoveSnap, 1};
    int32_t anchorObjectMoveSnap = 1;
    Int anchorObjectMoveSnapParam{section, "AnchorObjectMoveSnap", &anchorObjectMoveSnap, 1};
    int32_t singleClickFocusLayerObject = 1;
    Int singleClickFocusLayerObjectParam{section, "SingleClickFocusLayerObject", &singleClickFocusLayerObject, 1};
    int32_t singleClickFocusAnchorObject = 0;
    Int singleClickFocusAnchorObjectParam{section, "SingleClickFocusAnchorObject", &singleClickFocusAnchorObject, 0};
    int32_t clickLayerObjectSelectGroup = 1;
    Int clickLayerObjectSelectGroupParam{section, "ClickLayerObjectSelectGroup", &clickLayerObjectSelectGroup, 1};
    int32_t clickAnchorObjectSelectGroup = 1;
    Int clickAnchorObjectSelectGroupParam{section, "ClickAnchorObjectSelectGroup", &clickAnchorObjectSelectGroup, 1};
    int32_t displayObjectMovePoint = 1;
    Int displayObjectMovePointParam{section, "DisplayObjectMovePoint", &displayObjectMovePoint, 1};
    int32_t displayObjectCenterAnchor = 0;
    Int displayObjectCenterAnchorParam{section, "DisplayObjectCenterAnchor", &displayObjectCenterAnchor, 0};
    int32_t mouseHoverHideOtherAnchor = 0;
    Int mouseHoverHideOtherAnchorParam{section, "MouseHoverHideOtherAnchor", &mouseHoverHideOtherAnchor, 0};
    int32_t addSectionSplitByCursorFrame = 0;
    Int addSectionSplitByCursorFrameParam{section, "AddSectionSplitByCursorFrame", &addSectionSplitByCursorFrame, 0};
    int32_t fixedMovieTimeRange = 0;
    Int fixedMovieTimeRangeParam{section, "FixedMovieTimeRange", &fixedMovieTimeRange, 0};
    int32_t moveFrameSelectRangeMode = 1;
    Int moveFrameSelectRangeModeParam{section, "MoveFrameSelectRangeMode", &moveFrameSelectRangeMode, 1};
    int32_t moveFrameFollowFocusObject = 0;
    Int moveFrameFollowFocusObjectParam{section, "MoveFrameFollowFocusObject", &moveFrameFollowFocusObject, 0};
    std::wstring customMoveFrameA = L"5f";
    Text customMoveFrameAParam{section, "CustomMoveFrameA", &customMoveFrameA, L"5f"};
    std::wstring customMoveFrameB = L"1";
    Text customMoveFrameBParam{section, "CustomMoveFrameB", &customMoveFrameB, L"1"};
    std::wstring customMoveFrameC = L"30";
    Text customMoveFrameCParam{section, "CustomMoveFrameC", &customMoveFrameC, L"30"};
    std::wstring customMoveFrameD = L"60";
    Text customMoveFrameDParam{section, "CustomMoveFrameD", &customMoveFrameD, L"60"};
    std::wstring outputCompleteSoundFile;
    Text outputCompleteSoundFileParam{section, "OutputCompleteSoundFile", &outputCompleteSoundFile, L""};
    int32_t altLeftClickToRightClick = 0;
    Int altLeftClickToRightClickParam{section, "AltLeftClickToRightClick", &altLeftClickToRightClick, 0};
    int32_t adjustSceneByDropFile = 0;
    Int adjustSceneByDropFileParam{section, "AdjustSceneByDropFile", &adjustSceneByDropFile, 0};
};

}  // namespace Edit
