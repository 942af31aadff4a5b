#pragma once
// Single-precision 4x4 matrices with row vectors on the left (a point p
// becomes p * M, and A * B applies A first), left-handed, y down on screen:
// the conventions every 3D transform of objects, cameras and anchors uses.
#include <cstdint>

namespace Platform::Math {

// Degrees to radians as every angle item is converted.
constexpr float degreeToRadian = 0.017453292f;

struct Vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4 identity() { return {}; }
    static Matrix4 rows(const float (&values)[16]);
    static Matrix4 translation(float x, float y, float z);
    static Matrix4 scaling(float x, float y, float z);
    // Angles in radians; positive angles turn x towards y (Z), z towards x
    // (Y) and y towards z (X), as seen in a left-handed frame.
    static Matrix4 rotationX(float angle);
    static Matrix4 rotationY(float angle);
    static Matrix4 rotationZ(float angle);
    // The view from an eye looking along a direction; up need not be
    // perpendicular to it. A zero direction or one along up gives no valid
    // basis: the identity then, rather than NaN.
    static Matrix4 lookToLH(const float (&eye)[3], const float (&direction)[3], const float (&up)[3]);

    Matrix4 operator*(const Matrix4& other) const;
    bool operator==(const Matrix4& other) const = default;
    Matrix4 transposed() const;
};

// The row vector times the matrix.
Vector4 transform(const Vector4& v, const Matrix4& m);
// Several row vectors through one matrix (the corners of a rectangle).
void transformStream(const Vector4* in, Vector4* out, int count, const Matrix4& m);
// The general inverse; false, leaving out alone, when the matrix has none
// (a zero or non-finite determinant) or the result is not finite.
bool inverse(const Matrix4& m, Matrix4& out);
// A point (w = 1) through the matrix, divided by w; a w of 0 leaves x, y, z undivided.
Vector4 project(float x, float y, float z, const Matrix4& m);

}  // namespace Platform::Math
