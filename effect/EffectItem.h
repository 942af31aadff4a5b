#pragma once
// One parameter of an effect. Items are members of their effect; each
// constructor appends the item to the effect's list, so the order of the
// member declarations is the order of the list (and of the keys in files).
// Render threads read items under the project lock held shared (value
// queries are const and keep no state); only the UI thread changes them,
// inside an edit scope, which holds the lock exclusively.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Failure.h"

namespace Window {
class WindowControlHost;
}
namespace Component {
class EffectItemBaseControl;
}

namespace Effect {

class EffectBase;

class EffectItem {
public:
    // Item kinds as stored in the type byte.
    enum Type : uint8_t {
        typeInteger = 0,
        typeNumber = 1,
        typeCheck = 2,
        typeCheckButton = 3,
        typeText = 4,
        typeString = 5,
        typeFile = 6,
        typeColor = 7,
        typeSelect = 8,
        typeSelectButton = 9,
        typePlayPosition = 10,
        typeScene = 11,
        typeLayerRange = 12,
        typeFigureSelect = 13,
        typeScriptColor = 14,
        typeMaskSelect = 15,
        typeFontSelect = 16,
        typeButton = 18,
        typeYUV = 19,
        typeNumberGroup = 20,
        typeCheckInteger = 21,
        typeStoredInteger = 200,
    };

    // Appends the item to the owner's item list.
    EffectItem(EffectBase& owner, uint8_t type, std::wstring name);
    virtual ~EffectItem();
    EffectItem& operator=(const EffectItem&) = delete;

    // Only called with an item of the same class (the same index in an effect
    // of the same definition); copies and compares the value alone.
    virtual void copyFrom(const EffectItem& other) = 0;
    virtual bool isEqual(const EffectItem& other) const = 0;
    // A detached item of the value-holding class, with every member.
    virtual std::unique_ptr<EffectItem> clone() const = 0;
    // The UTF-8 text form of the value in every saved section.
    virtual std::string toString() const = 0;
    // May throw a standard exception on a malformed text; the item then keeps
    // what the reading had set so far.
    virtual void fromString(std::string_view text) = 0;
    // A number handed over by a script.
    virtual void fromNumberString(std::string_view text);
    // A value of the legacy scene text format.
    virtual void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                               bool integerForm);
    // The file path of items that have one, else null.
    virtual const std::wstring* getFilePath() const;
    virtual void setFilePath(const std::wstring& path);
    // The item's editor row from the table the settings panel installs
    // (ItemControlTable.h); none when its class has no entry or it is hidden.
    std::shared_ptr<Component::EffectItemBaseControl> createControl(Window::WindowControlHost& host,
                                                                    std::shared_ptr<EffectBase>* effect);

    uint8_t type;
    std::wstring name;
    // The settings panel tells the owning effect about each user change.
    bool notify = false;

protected:
    // A detached item (a clone): it belongs to no effect.
    EffectItem(uint8_t type, std::wstring name);
    EffectItem(const EffectItem& other) = default;

    // The other item as this item's class; a mismatch is a programming error
    // reported as a failure rather than undefined behaviour.
    template <class T>
    static const T& same(const EffectItem& other, const char* place)
    {
        const T* p = dynamic_cast<const T*>(&other);
        if (!p) throw System::makeMessageException(place, "different item type.");
        return *p;
    }
};

// Where a button item sits in the settings-panel row it shares with its
// neighbours: start and end as fractions of the row's width.
struct ButtonRowPlacement {
    float rowStart = 0, rowEnd = 0;
};

}  // namespace Effect
