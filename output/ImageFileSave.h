#pragma once
// The built-in still-image writers: "PNGファイル出力" and "JPEGファイル出力"
// write the frame at the timeline cursor, "連番ファイル出力" every frame of
// the export range as numbered PNG or JPEG files.
#include <functional>
#include <string>

#include "output/OutputFile.h"
#include "output/OutputPlugin.h"

namespace Plugin {

// The setting dialogs and the popup menu, filled by the dialog subsystem.
struct ImageSettingHooks {
    // The PNG popup: the current choice in, the chosen one out (1 with
    // transparency, 0 without); false when nothing was chosen.
    std::function<bool(int32_t& transparent)> pngMenu;
    // "JPEG品質" from 1 to 100; false on cancel.
    std::function<bool(int32_t& quality)> jpegQuality;
    // "PNG透明色" (index) and "JPEG品質"; false on cancel.
    std::function<bool(int32_t& transparent, int32_t& quality)> sequence;
};
void setImageSettingHooks(ImageSettingHooks hooks);

class PngFileSave : public OutputPlugin {
public:
    PngFileSave();
    std::shared_ptr<OutputFile> createOutputFile() override;
    void showSetting() override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int32_t transparent = 1;

private:
    System::Config::Section section_{nullptr};
    System::Config::Int transparentParam_{section_, "transparent", &transparent, 1};
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

class JpgFileSave : public OutputPlugin {
public:
    JpgFileSave();
    std::shared_ptr<OutputFile> createOutputFile() override;
    void showSetting() override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int32_t quality = 90;

private:
    System::Config::Section section_{nullptr};
    System::Config::Int qualityParam_{section_, "quality", &quality, 90};
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

class SequentialFileSave : public OutputPlugin {
public:
    SequentialFileSave();
    std::shared_ptr<OutputFile> createOutputFile() override;
    void showSetting() override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int32_t transparent = 1;
    int32_t quality = 90;

private:
    System::Config::Section section_{nullptr};
    System::Config::Int transparentParam_{section_, "transparent", &transparent, 1};
    System::Config::Int qualityParam_{section_, "quality", &quality, 90};
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

class PngFileSaveFile : public OutputFile {
public:
    PngFileSaveFile(PngFileSave& plugin, OutputCaches& caches, std::wstring fileName);
    bool save() override;
    PngFileSave& plugin;
};

class JpgFileSaveFile : public OutputFile {
public:
    JpgFileSaveFile(JpgFileSave& plugin, OutputCaches& caches, std::wstring fileName);
    bool save() override;
    JpgFileSave& plugin;
};

class SequentialFileSaveFile : public OutputFile {
public:
    SequentialFileSaveFile(SequentialFileSave& plugin, OutputCaches& caches, std::wstring fileName);
    // Works out the numbered names and asks before overwriting; false when
    // the extension is not supported or the user refused.
    bool prepare();
    bool save() override;
    // The name of the i-th file of the sequence.
    std::wstring getFileName(int32_t i) const;

    SequentialFileSave& plugin;
    std::wstring currentPath;
    std::wstring pathPrefix;
    std::wstring extension;
    std::wstring numberFormat;
    int32_t imageKind = 0;  // 1 PNG, 2 JPEG
};

// Writes an image of format 87 (premultiplied, keeping transparency) or 88
// (opaque) as a PNG file.
void writePngFile(const std::wstring& path, const Media::ImageBuffer& image);

}  // namespace Plugin
