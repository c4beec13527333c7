// Matrix records: double-precision initialisers, float-precision combinations.
#include "drawtest.h"

#include <cmath>

// The expected values are listed as xx, yx, xy, yy, x0, y0, the order jgraphics_matrix_init also
// takes. EXPECT_DOUBLE_EQ allows a few units in the last place.
static void expect_matrix(const t_jmatrix &m, t_jmatrix want)
{
    EXPECT_DOUBLE_EQ(m.xx, want.xx);
    EXPECT_DOUBLE_EQ(m.yx, want.yx);
    EXPECT_DOUBLE_EQ(m.xy, want.xy);
    EXPECT_DOUBLE_EQ(m.yy, want.yy);
    EXPECT_DOUBLE_EQ(m.x0, want.x0);
    EXPECT_DOUBLE_EQ(m.y0, want.y0);
}

TEST(Matrix, StepsApplyAfterTheMatrix)
{
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    jgraphics_matrix_translate(&m, 10, 0);
    // Scaling after the move also scales the offset: 10 * 2 = 20. In the other order it would stay
    // 10.
    jgraphics_matrix_scale(&m, 2, 2);
    expect_matrix(m, {2, 0, 0, 2, 20, 0});

    jgraphics_matrix_init_translate(&m, 0.1, 0);
    EXPECT_EQ(m.x0, 0.1);
    jgraphics_matrix_scale(&m, 1, 1);
    EXPECT_EQ(m.x0, (double)0.1f);  // narrowed through the float form
}

TEST(Matrix, RotateInvertMultiplyAndMap)
{
    t_jmatrix m;
    // cos(M_PI / 2) is a tiny number and not 0, so xx is compared with the same call.
    jgraphics_matrix_init_rotate(&m, M_PI / 2);
    EXPECT_EQ(m.xx, std::cos(M_PI / 2));
    EXPECT_EQ(m.yx, 1);
    EXPECT_EQ(m.xy, -1);

    jgraphics_matrix_init(&m, 0, 0, 0, 0, 5, 5);
    jgraphics_matrix_invert(&m);  // singular: unchanged
    expect_matrix(m, {0, 0, 0, 0, 5, 5});

    t_jmatrix a, b;
    jgraphics_matrix_init_scale(&a, 2, 3);
    jgraphics_matrix_init_translate(&b, 10, 20);
    jgraphics_matrix_multiply(&a, &a, &b);  // the result may be an operand
    expect_matrix(a, {2, 0, 0, 3, 10, 20});
    // The point is scaled first and moved second: 1 * 2 + 10 = 12 and 2 * 3 + 20 = 26.
    double x = 1, y = 2;
    jgraphics_matrix_transform_point(&a, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 26);
    jgraphics_matrix_invert(&a);
    jgraphics_matrix_transform_point(&a, &x, &y);
    // The inverse has float precision, hence the tolerance.
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 2, 1e-6);
}
