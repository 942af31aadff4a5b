#pragma once
// The built-in AVI writer "AVIファイル出力": uncompressed video in the chosen
// pixel format and 16-bit or float PCM audio, interleaved frame by frame.
#include <string>

#include "output/OutputFile.h"
#include "output/OutputPlugin.h"

namespace Plugin {

class AviFileSave : public OutputPlugin {
public:
    // The settings dialog titled with the writer's name: the video and audio
    // type texts in and out; true on OK.
    using SettingDialogHook =
        std::function<bool(const std::wstring& title, std::wstring& videoType, std::wstring& audioType)>;
    static void setSettingDialogHook(SettingDialogHook hook);

    AviFileSave();
    std::shared_ptr<OutputFile> createOutputFile() override;
    void showSetting() override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    std::wstring videoType = L"RGB24bit";
    std::wstring audioType = L"PCM16bit";

private:
    System::Config::Section section_{nullptr};
    System::Config::String videoTypeParam_{section_, "VideoType", &videoType, L"RGB24bit"};
    System::Config::String audioTypeParam_{section_, "AudioType", &audioType, L"PCM16bit"};
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

// The pixel format of a "VideoType" text (exact case; anything else is
// 24-bit RGB), and the wave format of an "AudioType".
int32_t aviVideoFormat(const std::wstring& videoType);
// 1 (16-bit PCM) or 3 (32-bit float).
int32_t aviWaveFormat(const std::wstring& audioType);

class AviFileSaveFile : public OutputFile {
public:
    AviFileSaveFile(AviFileSave& plugin, OutputCaches& caches, std::wstring fileName);
    bool save() override;

    AviFileSave& plugin;
};

}  // namespace Plugin
