#pragma once
// The text box of the text panel: the focused text object's text, written
// into its item with one undo step a change, with aids for the tag language
// of text objects (whole tags inserted with their value selected, the
// selection nudged by position and size tags, a tag's font or colour field
// filled from a menu, a word list of the user's own), its own undo keys, and
// dropped text files inserted at the caret.
//
// Positions count wchar_t units, as the box does.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/controls/EditControl.h"

namespace Edit {
class EditService;
class Object;
}  // namespace Edit
namespace Effect {
class EffectBase;
class EffectItemText;
}  // namespace Effect

namespace Component {

class EffectTextSettingControl : public Control::EditControl {
public:
    struct WordItem {
        std::wstring name;
        std::wstring text;
        std::wstring closingText;
        bool operator==(const WordItem&) const = default;
    };

    // At x in the parent, width wide (0 or less: to the parent's right edge less it).
    EffectTextSettingControl(Window::WindowControl& parent, int32_t x, int32_t width);
    ~EffectTextSettingControl() override;

    bool dragOver(int x, int y, Window::DropData& data) override;
    bool drop(int x, int y, Window::DropData& data) override;

    // Takes the target's text into the box and enables it.
    void setTarget(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                   Effect::EffectItemText* item);
    // False when none was set.
    bool clearTarget();
    bool hasTarget() const { return item_ != nullptr; }
    const std::shared_ptr<Edit::Object>& targetObject() const { return object_; }
    const std::shared_ptr<Effect::EffectBase>& targetEffect() const { return effect_; }
    Effect::EffectItemText* targetItem() const { return item_; }
    // The item's text into the box (caret and selection clamped), scrolled
    // and repainted.
    void reloadText(bool resetScroll);

    void applyText();
    bool handleKey(uint32_t virtualKey);
    void updateText();

    // Tags: the indices of "<" and ">" around a position within one line.
    bool findTag(int position, int& open, int& close) const;
    void insertTag(const std::wstring& tag, const std::wstring& closing);
    void nudgePosition(int dx, int dy);
    void nudgeSize(int d);
    int insertTagBefore(const std::wstring& tag, int position);
    int insertTagAfter(const std::wstring& tag, int position);
    // A signed field of the tag at the position plus delta; the change of
    // the text's length (0 when nothing changed).
    int addTagFieldValue(wchar_t letter, int field, int delta, int position);
    // The field holding the caret in [first, last] (inclusive); its index,
    // first and last character.
    int caretField(int first, int last, int& fieldFirst, int& fieldLast) const;
    bool showFontMenu(int first, int last, int wantedField);
    bool showPresetColorMenu(int first, int last);
    void showWordMenu();
    const std::vector<WordItem>& loadWordList();
    // Replaces a non-empty selection by the value and selects it.
    void replaceSelection(const std::wstring& value);

    // The lines of a word-list file.
    static std::vector<WordItem> parseWordList(std::string_view bytes);
    static bool isWholeTag(std::wstring_view text);

    std::vector<WordItem> wordList;

private:
    // The caret and anchor follow a shift of the selection.
    void moveSelection(int start, int end);
    bool acceptsFile(const Window::DropData& data) const;

    Edit::EditService* editService_;
    std::shared_ptr<Edit::Object> object_;
    std::shared_ptr<Effect::EffectBase> effect_;
    Effect::EffectItemText* item_ = nullptr;
};

}  // namespace Component
