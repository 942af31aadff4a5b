#include "effect/Movements.h"

#include <algorithm>
#include <cmath>

#include "core/Curve.h"
#include "effect/EffectItemNumber.h"

namespace Effect {

namespace {

double bezier(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

struct Point {
    double c[3];
};

double distance(const Point& a, const Point& b)
{
    const double x = b.c[0] - a.c[0], y = b.c[1] - a.c[1], z = b.c[2] - a.c[2];
    return std::sqrt(x * x + y * y + z * z);
}

// This number and its group siblings as the three coordinates of a path.
// Reads the stored values directly (clamped like valueAt), since the
// time-controlled movements walk every key point at every call.
struct Coordinates {
    struct Axis {
        const int32_t* values;
        int32_t last;
        double scale;
    };
    Axis axis[3];

    explicit Coordinates(const EffectItemNumber& number)
    {
        const EffectItemNumber* numbers[3] = {&number, &number.getGroupSibling(1), &number.getGroupSibling(2)};
        for (int i = 0; i < 3; ++i) {
            numbers[i]->clampValueIndex(0);  // fails for a number without values
            axis[i] = {numbers[i]->values.data(), static_cast<int32_t>(numbers[i]->values.size()) - 1,
                       static_cast<double>(numbers[i]->scale)};
        }
    }
    static double read(const Axis& a, int32_t j) { return a.values[j <= 0 ? 0 : j >= a.last ? a.last : j] / a.scale; }
    Point at(int32_t j) const { return {{read(axis[0], j), read(axis[1], j), read(axis[2], j)}}; }
};

// Linear interpolation with the optional flat start and stop.
double linearValue(double a, double b, double t, bool acceleration, bool deceleration)
{
    if (!acceleration && !deceleration) return a + (b - a) * t;
    const double m = (a + b) / 2;
    return bezier(a, acceleration ? a : m, deceleration ? b : m, b, t);
}

struct Segment {
    int32_t section = 0;
    double t = 0;
};

// The segment that a share q of the whole path falls in, walking lengths
// 0..count-1 given by a function (recomputed, so nothing is allocated).
template <class Length>
Segment findSegment(double q, int32_t count, const Length& length)
{
    if (count < 2) return {0, q};
    double total = 0;
    for (int32_t k = 0; k < count; ++k) total += length(k);
    double s = q * total;
    for (int32_t k = 0; k < count; ++k) {
        const double l = length(k);
        if (s <= l) return {k, l != 0 ? s / l : 0.0};
        s -= l;
    }
    const double last = length(count - 1);
    return {count - 1, last != 0 ? 1 + s / last : 1.0};
}

template <class Length>
std::vector<double> keyPositions(int32_t valueCount, int32_t count, const Length& length)
{
    std::vector<double> positions;
    if (valueCount < 3) return positions;
    double total = 0;
    for (int32_t k = 0; k < count; ++k) total += length(k);
    if (!(total > 0)) return positions;
    double sum = 0;
    for (int32_t k = 0; k + 1 < count; ++k) {
        sum += length(k);
        positions.push_back(sum / total);
    }
    return positions;
}

// Segment lengths of the straight path, with the doubled ends of a flat start or stop.
struct LinearLengths {
    Coordinates xyz;
    int32_t count;
    int32_t flags;

    explicit LinearLengths(const EffectItemNumber& number)
        : xyz(number), count(static_cast<int32_t>(number.values.size()) - 1), flags(number.flags)
    {
    }
    double operator()(int32_t k) const
    {
        double l = distance(xyz.at(k), xyz.at(k + 1));
        if (k == 0 && (flags & EffectItemNumber::flagAcceleration)) l *= 2;
        if (k == count - 1 && (flags & EffectItemNumber::flagDeceleration)) l *= 2;
        return l;
    }
};

// The key points with a phantom point before the first and after the last.
struct SmoothPath {
    Coordinates xyz;
    int32_t n;

    explicit SmoothPath(const EffectItemNumber& number) : xyz(number), n(static_cast<int32_t>(number.values.size())) {}
    Point point(int32_t j) const
    {
        if (j <= -1) {
            const Point p0 = xyz.at(0), p1 = xyz.at(1), p2 = xyz.at(2);
            Point r;
            for (int i = 0; i < 3; ++i) r.c[i] = 5.0 / 3.0 * p0.c[i] - p1.c[i] + 1.0 / 3.0 * p2.c[i];
            return r;
        }
        if (j >= n) {
            const Point a = xyz.at(n - 1), b = xyz.at(n - 2), c = xyz.at(n - 3);
            Point r;
            for (int i = 0; i < 3; ++i) r.c[i] = 5.0 / 3.0 * a.c[i] - b.c[i] + 1.0 / 3.0 * c.c[i];
            return r;
        }
        return xyz.at(j);
    }
    double length(int32_t j) const { return distance(point(j), point(j + 1)); }
};

double controlValue(double k0, double k1, double k2, double k3, double u, double v, double w, double s)
{
    const double q1 = k1 + (u * (k2 - k1) + v * (k1 - k0)) / std::max(u + v, 0.0001) / 3;
    const double q2 = k2 - (v * (k3 - k2) + w * (k2 - k1)) / std::max(v + w, 0.0001) / 3;
    return bezier(k1, q1, q2, k2, s);
}

}  // namespace

NoMove::NoMove() : NoMove(L"移動無し", 1, true) {}

NoMove::NoMove(const wchar_t* name, int32_t valueCount, bool listed)
    : MovementBase(name, valueCount, -1, -1, 0, true, listed, false)
{
}

double NoMove::getValue(const EffectItemNumber& number, const Render::SectionTime&, const ValueContext&) const
{
    return number.valueAt(0);
}

MovieRange::MovieRange() : NoMove(L"再生範囲", 2, false) {}

LinearMove::LinearMove() : MovementBase(L"直線移動", -1, 0, 0, 0, true, true, false) {}

double LinearMove::getValue(const EffectItemNumber& number, const Render::SectionTime& time, const ValueContext&) const
{
    const int32_t i = time.index;
    const bool acceleration = i == 0 && (number.flags & EffectItemNumber::flagAcceleration);
    const bool deceleration = i + 1 == time.count && (number.flags & EffectItemNumber::flagDeceleration);
    return linearValue(number.valueAt(i), number.valueAt(i + 1), time.offset / time.length, acceleration, deceleration);
}

LinearSpeed::LinearSpeed() : MovementBase(L"直線移動(時間制御)", -1, 0, 0, 0, false, true, true) {}

double LinearSpeed::getValue(const EffectItemNumber& number, const Render::SectionTime& time, const ValueContext&) const
{
    const LinearLengths lengths(number);
    const Segment segment = findSegment(number.getCurveValue(time.progress), lengths.count, lengths);
    const int32_t k = segment.section;
    const bool acceleration = k == 0 && (number.flags & EffectItemNumber::flagAcceleration);
    const bool deceleration = k + 1 == time.count && (number.flags & EffectItemNumber::flagDeceleration);
    return linearValue(number.valueAt(k), number.valueAt(k + 1), segment.t, acceleration, deceleration);
}

int32_t LinearSpeed::getTimeSection(const EffectItemNumber& number, const Render::SectionTime& time) const
{
    const LinearLengths lengths(number);
    return findSegment(number.getCurveValue(time.progress), lengths.count, lengths).section;
}

std::vector<double> LinearSpeed::getKeyPositions(const KeyFrames&, const EffectItemNumber& number) const
{
    const LinearLengths lengths(number);
    return keyPositions(static_cast<int32_t>(number.values.size()), lengths.count, lengths);
}

InterpolationMove::InterpolationMove() : MovementBase(L"補間移動", -1, 1, 1, -1, true, true, false) {}

double InterpolationMove::getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                                   const ValueContext& context) const
{
    const Coordinates xyz(number);
    const int32_t i = time.index;
    Point k0 = xyz.at(i - 1), k1 = xyz.at(i), k2 = xyz.at(i + 1), k3 = xyz.at(i + 2);
    const Point original0 = k0;
    if (i <= 0 && !(number.flags & EffectItemNumber::flagAcceleration))
        for (int c = 0; c < 3; ++c) k0.c[c] = 5.0 / 3.0 * k1.c[c] - k2.c[c] + 1.0 / 3.0 * k3.c[c];
    if (i >= time.count - 1 && !(number.flags & EffectItemNumber::flagDeceleration))
        for (int c = 0; c < 3; ++c) k3.c[c] = 5.0 / 3.0 * k2.c[c] - k1.c[c] + 1.0 / 3.0 * original0.c[c];

    const double H = time.length;
    const double I = i > 0 ? context.object.sectionFrames(i - 1) : H;
    const double J = i < time.count - 1 ? context.object.sectionFrames(i + 1) : H;
    const double O = time.offset / H;
    const double S = 3 * (1 - O) * (1 - O) * O * (0.75 * H / std::max(H + I, 1.0)) +
                     3 * (1 - O) * O * O * (1 - 0.75 * H / std::max(H + J, 1.0)) + O * O * O;
    return controlValue(k0.c[0], k1.c[0], k2.c[0], k3.c[0], distance(k0, k1), distance(k1, k2), distance(k2, k3), S);
}

InterpolationSpeed::InterpolationSpeed() : MovementBase(L"補間移動(時間制御)", -1, -1, -1, -1, false, true, true) {}

double InterpolationSpeed::getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                                    const ValueContext&) const
{
    const SmoothPath path(number);
    const auto length = [&path](int32_t k) { return path.length(k); };
    const Segment segment = findSegment(number.getCurveValue(time.progress), path.n - 1, length);
    const int32_t k = segment.section;
    const double t = segment.t;
    const Point k0 = path.point(k - 1), k1 = path.point(k), k2 = path.point(k + 1), k3 = path.point(k + 2);
    const double U = distance(k0, k1), V = distance(k1, k2), W = distance(k2, k3);
    const double S = 3 * (1 - t) * (1 - t) * t * (2.0 / 3.0 * V / std::max(U + V, 0.0001)) +
                     3 * (1 - t) * t * t * (1 - 2.0 / 3.0 * V / std::max(V + W, 0.0001)) + t * t * t;
    return controlValue(k0.c[0], k1.c[0], k2.c[0], k3.c[0], U, V, W, S);
}

int32_t InterpolationSpeed::getTimeSection(const EffectItemNumber& number, const Render::SectionTime& time) const
{
    const SmoothPath path(number);
    const auto length = [&path](int32_t k) { return path.length(k); };
    return findSegment(number.getCurveValue(time.progress), path.n - 1, length).section;
}

std::vector<double> InterpolationSpeed::getKeyPositions(const KeyFrames&, const EffectItemNumber& number) const
{
    const SmoothPath path(number);
    const auto length = [&path](int32_t k) { return path.length(k); };
    return keyPositions(path.n, path.n - 1, length);
}

RandomMove::RandomMove() : MovementBase(L"ランダム移動", -1, -1, -1, 2, true, true, false, {15.0}) {}

double RandomMove::noise(int32_t seed, int64_t step)
{
    const uint64_t S = static_cast<uint64_t>(static_cast<int64_t>(seed));
    const uint64_t N = static_cast<uint64_t>(step);
    uint64_t x = N * 97553u + S * 135829u;
    x = (x ^ (x << 17) ^ 0x137bd137bd137bd1ULL) + S;
    x = (x ^ (x >> 19) ^ 0x37bd137bd137bd13ULL) + N;
    x = (x ^ (x << 41) ^ 0x7bd137bd137bd137ULL) + S;
    x = (x ^ (x >> 47) ^ 0xbd137bd137bd137bULL) + N;
    uint64_t y = x * 97555u - (x / 135829u) * 135829u;
    y = y ^ (y << 17) ^ 0x137bd137bd137bd1ULL;
    y = y ^ (y >> 19) ^ 0x37bd137bd137bd13ULL;
    y = y ^ (y << 41) ^ 0x7bd137bd137bd137ULL;
    y = y ^ (y >> 47) ^ 0xbd137bd137bd137bULL;
    const uint64_t r = y % 4294967297ULL;
    const float scaled = static_cast<float>(r) * (1.0f / 4294967296.0f);
    return static_cast<double>(scaled);
}

double RandomMove::getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                            const ValueContext& context) const
{
    const std::vector<double>& params = number.getMovementParams();
    const double first = params.empty() ? 1.0 : params[0];
    // Truncation toward zero of a finite parameter; anything else counts as 1 frame.
    const int64_t period = std::isfinite(first) && std::fabs(first) < 2e9 ? static_cast<int64_t>(first) : 1;
    const double P = static_cast<double>(std::max<int64_t>(period, 1));
    const double u = time.offset / P;
    const double whole = std::floor(u);
    const double f = u - whole;
    const auto k = static_cast<int64_t>(std::clamp(whole, -9e15, 9e15));

    const uint32_t mix =
        ((((static_cast<uint32_t>(context.individualIndex) << 8) ^ static_cast<uint32_t>(context.object.start)) << 8) ^
         static_cast<uint32_t>(context.layer));
    const auto seed = static_cast<int32_t>(static_cast<uint32_t>(number.getRandomSeed()) ^ mix);
    const double v0 = number.valueAt(0);
    const double v1 = number.valueAt(1);
    const auto V = [&](int64_t j) { return v0 + noise(seed, j) * (v1 - v0); };
    const double a = V(k - 1), b = V(k), c = V(k + 1), d = V(k + 2);
    return bezier(b, System::Curve::smoothPoint(a, b, c), System::Curve::smoothPoint(d, c, b), c, f);
}

bool RandomMove::hasMotionPath() const
{
    return false;
}

TeleportationMove::TeleportationMove() : MovementBase(L"瞬間移動", -1, -1, -1, -1, true, true, false) {}

double TeleportationMove::getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                                   const ValueContext&) const
{
    return number.valueAt(time.index);
}

bool TeleportationMove::isValueEditable(const EffectItemNumber& number, int32_t index) const
{
    return index < static_cast<int32_t>(number.values.size()) - 1;
}

SpeedMove::SpeedMove() : MovementBase(L"移動量指定", -1, -1, -1, 2, true, true, false) {}

double SpeedMove::getValue(const EffectItemNumber& number, const Render::SectionTime& time, const ValueContext&) const
{
    return number.valueAt(0) + number.valueAt(1) * time.offset;
}

bool SpeedMove::isValueEditable(const EffectItemNumber&, int32_t index) const
{
    return index == 0;
}

}  // namespace Effect
