// Box layers: rebuilt only when invalid or resized, the image size from the
// zoom (capped at 4) and the screen scale, painting stretched over the box
// units, invalidating and removing in one view or every view of the
// patcher, and the refusals of missing boxes, views, layers and contexts.
#include "drawtest.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

#include <cstddef>
#include <map>
#include <utility>

namespace {

// A patcher's view as the layer calls see it: a table of layers per box and
// name, a zoom, a screen scale and the context of its paint in progress.
struct View {
    object ob;
    double zoomfactor;
    char presentation;
    object *nextview;
    double scale;
    t_jgraphics *paint;
    bool nocomponent;
    std::map<std::pair<object *, symbol *>, object *> *layers;
};

// A box with its two rectangles and its patcher; the patcher has a first view.
struct Box {
    object ob;
    double patching_rect[4], presentation_rect[4];
    object *patcher;
    object *firstview;
};

#define F(type, field) ((long)offsetof(type, field))

object *view_getboxlayer(View *v, object *box, symbol *name)
{
    if (v->nocomponent)
        return nullptr;
    object *&l = (*v->layers)[{box, name}];
    if (!l)
        l = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("boxlayer"), name);
    return l;
}

t_ptr_int view_invalidate(View *v, object *box, symbol *name)
{
    auto it = v->layers->find({box, name});
    if (it == v->layers->end())
        return -1;
    object_method(it->second, VEK_SYM("invalidate"));
    return 0;
}

t_ptr_int view_invalidateall(View *v, object *box)
{
    t_ptr_int found = -1;
    for (auto &l : *v->layers)
        if (l.first.first == box)
            object_method(l.second, VEK_SYM("invalidate")), found = 0;
    return found;
}

t_ptr_int view_remove(View *v, object *box, symbol *name)
{
    auto it = v->layers->find({box, name});
    if (it == v->layers->end())
        return -1;
    object_free(it->second);
    v->layers->erase(it);
    return 0;
}

void view_scale(View *v, double *scale) { *scale = v->scale; }
t_jgraphics *view_jgraphics(View *v) { return v->paint; }

void view_free(View *v)
{
    for (auto &l : *v->layers)
        object_free(l.second);
    delete v->layers;
}

vekclass *make_classes()
{
    boxlayer_initclass();
    vekclass *view = class_new("test_layerview", (method)object_alloc, (method)view_free, sizeof(View), nullptr,
                               ATOM_NOTHING, 0);
    class_addattr(view, attr_offset_new("zoomfactor", VEK_SYM("float64"), 0, nullptr, nullptr, F(View, zoomfactor)));
    class_addattr(view, attr_offset_new("presentation", VEK_SYM("char"), 0, nullptr, nullptr, F(View, presentation)));
    class_addattr(view, attr_offset_new("nextview", VEK_SYM("object"), 0, nullptr, nullptr, F(View, nextview)));
    class_addmethod(view, (method)view_getboxlayer, "getboxlayer", ATOM_CANT, 0);
    class_addmethod(view, (method)view_invalidate, "invalidateboxlayer", ATOM_CANT, 0);
    class_addmethod(view, (method)view_invalidateall, "invalidateallboxlayers", ATOM_CANT, 0);
    class_addmethod(view, (method)view_remove, "removeboxlayer", ATOM_CANT, 0);
    class_addmethod(view, (method)view_scale, "getdevicescalefactor", ATOM_CANT, 0);
    class_addmethod(view, (method)view_jgraphics, "getjgraphics", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), view);

    vekclass *box = class_new("test_layerbox", (method)object_alloc, nullptr, sizeof(Box), nullptr, ATOM_NOTHING, 0);
    class_addattr(box, attr_offset_array_new("patching_rect", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1,
                                             F(Box, patching_rect)));
    class_addattr(box, attr_offset_array_new("presentation_rect", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1,
                                             F(Box, presentation_rect)));
    // the box is its own patcher here: "patcher" points back at it, "firstview" is the patcher's
    class_addattr(box, attr_offset_new("patcher", VEK_SYM("object"), 0, nullptr, nullptr, F(Box, patcher)));
    class_addattr(box, attr_offset_new("firstview", VEK_SYM("object"), 0, nullptr, nullptr, F(Box, firstview)));
    class_register(VEK_SYM("nobox"), box);
    return view;
}

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        static vekclass *viewclass = make_classes();
        box = (Box *)object_alloc(class_findbyname(VEK_SYM("nobox"), VEK_SYM("test_layerbox")));
        box->patcher = (object *)box;
        double r[4] = {10, 10, 100, 50};
        std::copy(r, r + 4, box->patching_rect);
        double p[4] = {0, 0, 30, 20};
        std::copy(p, p + 4, box->presentation_rect);
        for (View *&v : views) {
            v = (View *)object_alloc(viewclass);
            v->zoomfactor = 1, v->scale = 1;
            v->layers = new std::map<std::pair<object *, symbol *>, object *>;
        }
        box->firstview = (object *)views[0];
        views[0]->nextview = (object *)views[1];
    }
    void TearDown() override
    {
        for (View *v : views)
            object_free(v);
        object_free(box);
    }
    object *b() { return (object *)box; }
    object *v(int i = 0) { return (object *)views[i]; }
    // One paint: start, draw (a red fill) when asked, end.
    bool paint(int view, double w = 100, double h = 50, symbol *name = VEK_SYM("bg"))
    {
        t_jgraphics *g = jbox_start_layer(b(), v(view), name, w, h);
        if (!g)
            return false;
        jgraphics_set_source_rgba(g, 1, 0, 0, 1);
        jgraphics_paint(g);
        EXPECT_EQ(jbox_end_layer(b(), v(view), name), 0);
        return true;
    }
    t_jsurface *surface(int view, symbol *name = VEK_SYM("bg"))
    {
        auto it = views[view]->layers->find({b(), name});
        return it == views[view]->layers->end() ? nullptr
                                                : (t_jsurface *)object_method(it->second, VEK_SYM("getsurface"));
    }
    Box *box;
    View *views[2];
};

}  // namespace

TEST_F(Layers, RebuiltOnlyWhenInvalidOrResized)
{
    EXPECT_TRUE(paint(0));
    EXPECT_FALSE(paint(0));                             // the cached image is still good
    EXPECT_TRUE(paint(0, 120, 50));                     // a new size
    EXPECT_FALSE(paint(0, 120, 50));
    EXPECT_EQ(jbox_invalidate_layer(b(), v(0), VEK_SYM("bg")), 0);
    EXPECT_TRUE(paint(0, 120, 50));
    EXPECT_EQ(jbox_invalidate_layer(b(), v(0), VEK_SYM("other")), -1);  // no such layer in that view

    // Invalidating in every view: both rebuild on their next start.
    EXPECT_TRUE(paint(1));
    EXPECT_EQ(jbox_invalidate_layer(b(), nullptr, nullptr), 0);
    EXPECT_TRUE(paint(0, 120, 50));
    EXPECT_TRUE(paint(1));
    EXPECT_FALSE(paint(1));

    // Removing frees the layer; the next start makes a new one.
    EXPECT_EQ(jbox_remove_layer(b(), nullptr, VEK_SYM("bg")), 0);
    EXPECT_EQ(surface(0), nullptr);
    EXPECT_EQ(jbox_remove_layer(b(), v(0), VEK_SYM("bg")), -1);
    EXPECT_TRUE(paint(0));
    box->firstview = nullptr;                           // a patcher with no view
    EXPECT_EQ(jbox_invalidate_layer(b(), nullptr, VEK_SYM("bg")), 0);
}

TEST_F(Layers, ImageSizeFollowsZoomAndScreen)
{
    const struct { double zoom, scale; long w, h; } cases[] = {
        {1, 1, 100, 50}, {2, 2, 400, 200}, {0.5, 1, 50, 25}, {8, 1, 400, 200}, {1.5, 1.5, 225, 112},
    };
    for (const auto &c : cases) {
        views[0]->zoomfactor = c.zoom, views[0]->scale = c.scale;
        EXPECT_TRUE(paint(0)) << c.zoom;                 // a change of pixel size rebuilds
        t_jsurface *s = surface(0);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), c.w) << c.zoom << " " << c.scale;
        EXPECT_EQ(jgraphics_image_surface_get_height(s), c.h) << c.zoom << " " << c.scale;
    }
    views[0]->zoomfactor = 2, views[0]->scale = 2;     // the same pixels as zoom 8 at scale 1
    EXPECT_TRUE(paint(0));
    views[0]->zoomfactor = 8, views[0]->scale = 1;
    EXPECT_FALSE(paint(0));
    views[0]->zoomfactor = 1.5, views[0]->scale = 1.5;
    EXPECT_TRUE(paint(0));
    // The drawing covers the whole image: the context is zoomed to box units.
    _jrgba px;
    jgraphics_image_surface_get_pixel(surface(0), 224, 111, &px);
    EXPECT_EQ(px.red, 1.0);

    // Width and height 0 take the box's rectangle in the mode the view shows.
    views[0]->zoomfactor = 1, views[0]->scale = 1;
    EXPECT_TRUE(paint(0, 0, 0));
    EXPECT_EQ(jgraphics_image_surface_get_width(surface(0)), 100);
    views[0]->presentation = 1;
    EXPECT_TRUE(paint(0, 0, 20));
    EXPECT_EQ(jgraphics_image_surface_get_width(surface(0)), 30);
    EXPECT_EQ(jgraphics_image_surface_get_height(surface(0)), 20);
    EXPECT_FALSE(paint(0, 0, -5));                      // no pixels: no image, no context
    EXPECT_EQ(surface(0), nullptr);

    // Sizes beyond any screen are refused, and said once.
    PostCapture posts;
    EXPECT_FALSE(paint(0, 1e6, 10));
    EXPECT_FALSE(paint(0, 1e300, 10));
    EXPECT_EQ(surface(0), nullptr);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"box layer bg: 1000000 x 10 pixels is too large"});
    EXPECT_TRUE(paint(0, 10, 10));
}

TEST_F(Layers, PaintStretchesTheImageOverTheBox)
{
    drawtest::Canvas target(200, 100);
    views[0]->paint = target.g;
    views[0]->zoomfactor = 8;                           // a 400 x 200 image for 100 x 50 units
    EXPECT_EQ(jbox_paint_layer(b(), v(0), VEK_SYM("bg"), 10, 10), -1);  // never started
    ASSERT_TRUE(paint(0));
    EXPECT_EQ(jbox_paint_layer(b(), v(0), VEK_SYM("bg"), 10, 20), 0);
    EXPECT_EQ(target.covered(), juce::Rectangle<int>(10, 20, 100, 50));
    views[0]->paint = nullptr;                          // outside a paint
    EXPECT_EQ(jbox_paint_layer(b(), v(0), VEK_SYM("bg"), 10, 20), -1);
}

TEST_F(Layers, MissingPiecesAreRefused)
{
    EXPECT_EQ(jbox_end_layer(b(), v(0), VEK_SYM("bg")), -1);  // no start gave a context
    EXPECT_EQ(jbox_start_layer(nullptr, v(0), VEK_SYM("bg"), 10, 10), nullptr);
    EXPECT_EQ(jbox_start_layer(b(), nullptr, VEK_SYM("bg"), 10, 10), nullptr);
    EXPECT_EQ(jbox_start_layer(b(), v(0), nullptr, 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(nullptr, v(0), VEK_SYM("bg")), -1);
    EXPECT_EQ(jbox_paint_layer(b(), nullptr, VEK_SYM("bg"), 0, 0), -1);
    EXPECT_EQ(jbox_invalidate_layer(nullptr, v(0), VEK_SYM("bg")), -1);
    EXPECT_EQ(jbox_remove_layer(nullptr, v(0), VEK_SYM("bg")), -1);
    views[0]->nocomponent = true;                        // the view has no component for the box
    EXPECT_EQ(jbox_start_layer(b(), v(0), VEK_SYM("bg"), 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(b(), v(0), VEK_SYM("bg")), -1);
}
