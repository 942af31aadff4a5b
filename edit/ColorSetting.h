#pragma once
// The colour window as an undo target: its current and previous colours.
// The window registers how they are read and written when it is made; a
// record made before that (or after it is gone) holds and restores nothing.
#include <functional>
#include <memory>

namespace Edit {
class UpdateSection;
}

namespace Component {

struct ColorRgba {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

class ColorSetting {
public:
    using Getter = std::function<void(ColorRgba& current, ColorRgba& previous)>;
    using Setter = std::function<void(const ColorRgba& current, const ColorRgba& previous)>;

    // Empty functions withdraw the window.
    static void setWindow(Getter get, Setter set);
    static bool hasWindow();
    // A target that refers to the window registered now.
    static std::shared_ptr<ColorSetting> create();

    void getColors(ColorRgba& current, ColorRgba& previous) const;
    void setColors(const ColorRgba& current, const ColorRgba& previous) const;

private:
    Getter get_;
    Setter set_;
};

struct ColorSettingUndoUpdate {
    ColorRgba current;
    ColorRgba previous;

    void capture(const ColorSetting& setting) { setting.getColors(current, previous); }
    void apply(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const;
    // Exact comparison: a NaN always counts as a change.
    static bool commit(const ColorSettingUndoUpdate& before, const ColorSettingUndoUpdate& after);
};

}  // namespace Component
