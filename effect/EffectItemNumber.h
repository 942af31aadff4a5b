#pragma once
// The parameter kind that animates: one value per key point (or the fixed
// count its movement keeps), stored as integers in step units, and the
// movement that carries the value from key point to key point.
#include <cstdint>
#include <functional>
#include <vector>

#include "effect/EffectItem.h"
#include "effect/SectionTime.h"

namespace Effect {

class MovementBase;
class MovementDefine;
class EffectItemNumberGroup;

class EffectItemNumber : public EffectItem {
public:
    enum Flag : int32_t { flagAcceleration = 1, flagDeceleration = 2, flagIgnoreMidPoints = 4 };
    // The key index an anchor uses for "every value of the object".
    static constexpr int32_t wholeObjectKey = 100000000;

    // A value captured at a frame by the edit commands: the value in units and
    // the section it was taken in (-1 for none).
    struct CapturedValue {
        double value = 0.0;
        int32_t section = -1;
    };

    // default, minimum and maximum in units; step is the smallest change
    // (1, 0.1, 0.01, 0.001). Starts with the default movement and one value.
    EffectItemNumber(EffectBase& owner, std::wstring name, double defaultValue, double minimum, double maximum,
                     double step, uint8_t type = typeNumber);
    // A number that belongs to no effect's item list (neither shown nor saved).
    EffectItemNumber(std::wstring name, double defaultValue, double minimum, double maximum, double step);
    ~EffectItemNumber() override;

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                       bool integerForm) override;

    // For movements with a fixed value count: new values take the default.
    void setMovement(MovementBase& movement);
    int32_t resizeValues(int32_t count);
    // After the user chose a new movement, for an object with that many mid points.
    void applyMovementSettings(int32_t midPointCount);
    // The stored parameters, or the movement's defaults when the lengths
    // differ. Never writes, so render workers may call it.
    const std::vector<double>& getMovementParams() const;

    void setValue(double x, int32_t index);
    bool addValue(double delta, int32_t index);
    // Value index clamped to the stored values; throws when there are none.
    int32_t clampValueIndex(int32_t index) const;
    // The stored value at a clamped index, in units.
    double valueAt(int32_t index) const;

    double getValue(const ValueContext& context) const;
    double getValueAtFrame(const ValueContext& context, int32_t frame) const;
    double getValueAtTime(const ValueContext& context, double frame) const;
    double getSectionPosition(const ValueContext& context, double frame) const;
    // Whether an anchor may change this number at the context's frame.
    bool isKeyEditable(const ValueContext& context) const;
    // The value index of key point k for an object with m mid points, or -1.
    int32_t keyValueIndex(int32_t key, int32_t midPointCount) const;
    // Anchor drags at a key point (wholeObjectKey for every value).
    void setValueBySection(int32_t key, int32_t midPointCount, double x);
    bool addValueBySection(int32_t key, int32_t midPointCount, double delta);
    // A mid point was added after key k / key k is reset.
    void insertValue(int32_t key, const CapturedValue* captured = nullptr);
    void resetValue(int32_t key, const CapturedValue* captured = nullptr);

    const EffectItemNumber& getGroupSibling(int32_t offset) const;
    double getCurveValue(double x) const;
    int32_t getRandomSeed() const;

    bool keepsValuePerKey() const;

    // The target gets as many values as the source (new ones 0, the others
    // kept) and moves like it: movement, curve and movement parameters, flags.
    static void copyMovementSetup(const EffectItemNumber& source, EffectItemNumber& target);

    std::vector<int32_t> values;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    int32_t scale;
    MovementBase* movement;
    std::vector<double> curveParams;
    std::vector<double> movementParams;
    int32_t flags = 0;
    EffectItemNumberGroup* group = nullptr;
    bool shown = true;
    const wchar_t* label = nullptr;
    // Extends the movements the menu offers for this item (play positions add
    // the play range, which is listed nowhere else).
    std::function<void(std::vector<MovementDefine*>& list)> movementMenuHook;

protected:
    EffectItemNumber(const EffectItemNumber& other) = default;

private:
    int32_t toSteps(double x) const;
    int32_t clampToRange(int64_t v) const;
    std::string valueText(int32_t v) const;
};

}  // namespace Effect
