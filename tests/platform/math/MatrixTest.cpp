// Row-vector matrices: products apply the left factor first, rotations turn
// as a left-handed frame does, the look-to view puts the eye at the origin.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Matrix.h"

using namespace Platform::Math;

namespace {

void expectPoint(const Vector4& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

}  // namespace

TEST(Matrix, ProductsApplyTheLeftFactorFirst)
{
    const Matrix4 scaleThenMove = Matrix4::scaling(2, 3, 4) * Matrix4::translation(10, 20, 30);
    expectPoint(project(1, 1, 1, scaleThenMove), 12, 23, 34, "scale, then move");
    const Matrix4 moveThenScale = Matrix4::translation(10, 20, 30) * Matrix4::scaling(2, 3, 4);
    expectPoint(project(1, 1, 1, moveThenScale), 22, 63, 124, "move, then scale");
}

TEST(Matrix, RotationsTurnEachAxisTowardsTheNext)
{
    const float quarter = 90 * degreeToRadian;
    struct Case {
        Matrix4 m;
        float x, y, z;
        const char* what;
    };
    const Case cases[] = {
        {Matrix4::rotationZ(quarter), 0, 1, 0, "Z takes x to y"},
        {Matrix4::rotationY(quarter), 0, 0, -1, "Y takes x to -z"},
        {Matrix4::rotationX(quarter), 1, 0, 0, "X keeps x"},
    };
    for (const Case& c : cases) expectPoint(project(1, 0, 0, c.m), c.x, c.y, c.z, c.what);
    expectPoint(project(0, 1, 0, Matrix4::rotationX(quarter)), 0, 0, 1, "X takes y to z");
}

TEST(Matrix, LookToPutsTheEyeAtTheOriginLookingDownZ)
{
    const float eye[3] = {5, 0, 0}, direction[3] = {-1, 0, 0}, up[3] = {0, 1, 0};
    const Matrix4 view = Matrix4::lookToLH(eye, direction, up);
    expectPoint(project(5, 0, 0, view), 0, 0, 0, "the eye");
    expectPoint(project(0, 0, 0, view), 0, 0, 5, "a point ahead");
    expectPoint(project(5, 1, 0, view), 0, 1, 0, "up stays up");
    // No basis: the identity rather than NaN.
    const float none[3] = {0, 0, 0};
    EXPECT_EQ(Matrix4::lookToLH(eye, none, up), Matrix4::identity());
    const float alongUp[3] = {0, 2, 0};
    EXPECT_EQ(Matrix4::lookToLH(eye, alongUp, up), Matrix4::identity());
}

TEST(Matrix, TheInverseUndoesATransformAndASingularMatrixHasNone)
{
    // An object's transform and a screen projection with perspective.
    const Matrix4 transform = Matrix4::translation(-3, 2, 0) * Matrix4::scaling(1.5f, 0.5f, 2) *
                              Matrix4::rotationZ(0.7f) * Matrix4::rotationY(0.3f) * Matrix4::translation(40, -7, 12);
    const Matrix4 projection = Matrix4::rows({2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 51.2f, 0});
    for (const Matrix4& m : {transform, transform * projection}) {
        Matrix4 inv;
        ASSERT_TRUE(inverse(m, inv));
        const Matrix4 product = m * inv;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << i << j;
    }
    // An object scaled to 0 and a matrix with an infinite entry have none; out stays as it was.
    Matrix4 infinite;
    infinite.m[3][0] = INFINITY;
    for (const Matrix4& m : {Matrix4::scaling(0, 1, 1) * transform, infinite, Matrix4::rows({})}) {
        Matrix4 out = Matrix4::translation(1, 2, 3);
        EXPECT_FALSE(inverse(m, out));
        EXPECT_EQ(out, Matrix4::translation(1, 2, 3));
    }
}
