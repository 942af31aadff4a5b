#pragma once
// The status strip along the bottom of the main window: a left and a right
// text, or while a long operation runs a progress message over a bar that
// fills from the left (the cursor waits meanwhile).
#include <string>

#include "media/resource/RenderTarget.h"
#include "media/resource/RenderTargetWindow.h"

namespace Resource {
class TextFormat;
}

namespace Window {

class WindowMouseService;

class WindowFooter : public Media::RenderTarget {
public:
    // Draws on the window's target with its brushes; format: the "Footer"
    // text format; mouse: whose cursor waits during progress (may be null).
    WindowFooter(Media::RenderTargetWindow& window, Resource::TextFormat& format, WindowMouseService* mouse,
                 int height = 24);

    // Null leaves a text as it is; draws once when either changed.
    void setText(const wchar_t* left, const wchar_t* right);
    // message (translated) and " detail" when given; an empty message ends
    // the progress display.
    void setProgress(const std::wstring& message, const wchar_t* detail, float progress);
    void draw();

    const std::wstring& getLeftText() const { return leftText_; }
    const std::wstring& getRightText() const { return rightText_; }
    const std::wstring& getProgressMessage() const { return progressMessage_; }
    float getProgress() const { return progress_; }
    int height() const { return height_; }
    int drawCount() const { return draws_; }

private:
    Media::RenderTargetWindow& window_;
    Resource::TextFormat& format_;
    WindowMouseService* mouse_;
    int height_;
    std::wstring leftText_, rightText_, progressMessage_;
    float progress_ = 0;
    int draws_ = 0;
};

}  // namespace Window
