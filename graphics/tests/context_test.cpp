// Drawing contexts: defaults, transforms and their inverse, save and
// restore, dashes, groups and reference counts.
#include "drawtest.h"

using drawtest::Canvas;

// Draws through contexts and checks the state they keep: defaults, the user transform with its
// inverse, saved settings, groups and reference counts. A context holds one path, while line
// settings, clip and transform belong to a state that save and restore stack. Points pass through
// the user transform when they enter the path, and the base transform given at creation is applied
// when drawing. What a test creates, references or pops it must also destroy.
TEST(Context, NewContextDefaultsAndPrivateTarget)
{
    Canvas c;
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
    EXPECT_EQ(jgraphics_get_line_cap(c.g), JGRAPHICS_LINE_CAP_BUTT);
    EXPECT_EQ(jgraphics_get_line_join(c.g), JGRAPHICS_LINE_JOIN_MITER);
    EXPECT_EQ(jgraphics_get_fill_rule(c.g), JGRAPHICS_FILL_RULE_WINDING);
    t_jmatrix m;
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.x0, 0);
    jgraphics_rectangle(c.g, 2, 2, 4, 4);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(3, 3), juce::Colours::black);

    t_jgraphics *own = jgraphics_create(nullptr);
    // The target is borrowed: asking for it adds no reference, as the count of 2 below shows.
    t_jsurface *target = jgraphics_get_target(own);
    EXPECT_EQ(jgraphics_image_surface_get_width(target), 1);
    EXPECT_EQ(target->refcount, 2);  // the context and its state
    jgraphics_reference(own);
    // Two calls are needed, one for the creation and one for the added reference.
    jgraphics_destroy(own);
    jgraphics_destroy(own);
}

TEST(Context, TransformsKeepTheirInverseAndLeaveThePathInPlace)
{
    Canvas c;
    jgraphics_translate(c.g, 10, 20);
    t_jmatrix m;
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 20);
    double x = 1, y = 1;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 21);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);

    jgraphics_identity_matrix(c.g);
    jgraphics_scale(c.g, 2, 2);
    // A new transform acts before those already set, so the shift of 5 is doubled and the origin
    // lands on x = 10. In the other order it would land on 5.
    jgraphics_translate(c.g, 5, 0);
    jgraphics_move_to(c.g, 0, 0);
    EXPECT_EQ(c.g->path.getCurrentPosition(), juce::Point<float>(10, 0));
    jgraphics_rotate(c.g, 1.0);
    jgraphics_scale(c.g, 0.5, 3);
    EXPECT_EQ(c.g->path.getCurrentPosition(), juce::Point<float>(10, 0));  // the path stays in context space
    x = 3, y = 4;
    jgraphics_user_to_device(c.g, &x, &y);
    jgraphics_device_to_user(c.g, &x, &y);
    // Rotation and uneven scaling bring in rounding, so the round trip is compared with a
    // tolerance, unlike the pure shift above.
    EXPECT_NEAR(x, 3, 1e-4);
    EXPECT_NEAR(y, 4, 1e-4);

    t_jmatrix shear = {1, 0, 0.5, 1, 0, 0};
    jgraphics_set_matrix(c.g, &shear);
    x = 0, y = 2;
    jgraphics_user_to_device(c.g, &x, &y);
    // Setting a matrix replaces the earlier scaling and rotation: x = 1 * 0 + 0.5 * 2 = 1.
    EXPECT_EQ(x, 1);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
}

TEST(Context, SaveRestoreCopiesTheStateNotThePath)
{
    Canvas c;
    jgraphics_restore(c.g);  // nothing to restore: nothing happens
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
    jgraphics_save(c.g);
    jgraphics_set_line_width(c.g, 3);
    double dashes[2] = {4, 2};
    jgraphics_set_dash(c.g, dashes, 2, 1.5);
    EXPECT_EQ(c.g->state->dashes, (std::vector<float>{4.0f, 2.0f}));
    // The path is started after the save, so finding it after the restore shows that it is not
    // part of the saved state.
    jgraphics_move_to(c.g, 1, 1);
    jgraphics_line_to(c.g, 5, 5);
    jgraphics_clip(c.g, 0, 0, 5, 5);
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
    EXPECT_TRUE(c.g->state->dashes.empty());
    EXPECT_FALSE(c.g->path.isEmpty());
    jgraphics_set_dash(c.g, dashes, 0, 0);
    EXPECT_TRUE(c.g->state->dashes.empty());
    // The clip went with the restore.
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 20, 20);
    // This pixel lies outside the 5 x 5 clip set before the restore, so it is painted only if that
    // clip is gone.
    EXPECT_EQ(c.alpha(10, 10), 255);
}

TEST(Context, GroupSizeFollowsTheDrawingAreaAndBaseTransform)
{
    Canvas c;
    jgraphics_push_group(c.g);
    // A context made straight from a surface was given no drawing area, and its group is 1 pixel
    // wide whatever the canvas size.
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(c.g)), 1);
    jgraphics_translate(c.g, 3, 4);
    t_jsurface *group = jgraphics_pop_group_surface(c.g);
    EXPECT_EQ(jgraphics_get_group_target(c.g), c.surface);
    // Popping as a surface hands it to the caller, who has to release it.
    jgraphics_surface_destroy(group);

    juce::Image image(juce::Image::ARGB, 300, 200, true);
    juce::Graphics gfx(image);
    struct Case {
        float zoom;
        // The group measures the drawing area times the base zoom, 100 x 50 at zoom 2 giving 200 x
        // 100. The user scale of 1.5 by 0.75 set before the push has no part in it.
        int w, h;
    } cases[] = {{1, 100, 50}, {2, 200, 100}};
    for (const Case &k : cases) {
        t_jgraphics *g = jgraphics_create_internal(&gfx, juce::AffineTransform::scale(k.zoom), 100, 50);
        // The pattern takes the user transform in force outside the group,
        // not the identity nor the one set inside it.
        jgraphics_translate(g, 7, -3);
        jgraphics_rotate(g, 0.5);
        jgraphics_scale(g, 1.5, 0.75);
        t_jmatrix outside;
        jgraphics_get_matrix(g, &outside);
        jgraphics_push_group(g);
        EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(g)), k.w);
        EXPECT_EQ(jgraphics_image_surface_get_height(jgraphics_get_group_target(g)), k.h);
        jgraphics_scale(g, 2, 2);
        jgraphics_translate(g, 1, 0);
        jgraphics_rectangle(g, 0, 0, 5, 5);
        jgraphics_fill(g);
        t_jpattern *p = jgraphics_pop_group(g);
        t_jmatrix pm, um;
        jgraphics_pattern_get_matrix(p, &pm);
        jgraphics_get_matrix(g, &um);
        // The three arrays list the matrix entries in the same order, so one index compares like
        // with like.
        const double got[6] = {pm.xx, pm.yx, pm.xy, pm.yy, pm.x0, pm.y0};
        const double want[6] = {outside.xx, outside.yx, outside.xy, outside.yy, outside.x0, outside.y0};
        const double restored[6] = {um.xx, um.yx, um.xy, um.yy, um.x0, um.y0};
        for (int i = 0; i < 6; i++) {
            EXPECT_NEAR(got[i], want[i], 1e-6) << "entry " << i;
            EXPECT_NEAR(restored[i], want[i], 1e-6) << "entry " << i;
        }
        // Guards the comparison above: with an identity outside, a pattern that ignored the
        // transform would pass as well. The rotation makes this entry non-zero.
        EXPECT_NE(outside.xy, 0.0) << "the transform outside the group is not the identity";
        EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_SURFACE);
        jgraphics_pattern_destroy(p);
        jgraphics_destroy(g);
    }
}

TEST(Context, ComponentContextDrawsThroughItsBaseTransform)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics gfx(image);
        t_jgraphics *g = jgraphics_create_internal(&gfx, juce::AffineTransform::translation(10, 10), 40, 40);
        jgraphics_set_source_rgb(g, 1, 0, 0);
        jgraphics_rectangle(g, 0, 0, 5, 5);
        jgraphics_fill(g);
        jgraphics_destroy(g);
    }
    // The base shift moves the square from 0..5 to 10..15. Pixel (2, 2) would be red if the shift
    // were ignored, and has to stay clear.
    EXPECT_EQ(image.getPixelAt(12, 12), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
}
