// The scripted drawing object: creation, the table dispatcher and its
// errors, relative coordinates, autofill, queries, patterns and paths as
// companion objects, and drawing images from image buffers.
#include "graphics/mgraphics.h"
#include "graphics/sketch_image.h"
#include "drawtest.h"

#include "tests/support/atoms.h"

#include <cstddef>

#include <cmath>
#include <string>
#include <vector>

using vektest::AO;
using vektest::atoms_of;

namespace {

// Owns one scripted drawing object for a test and frees it at the end of the scope. Copying is
// deleted because two copies would free the same object. Creation can fail and leave x null, so a
// test that expects trouble must check it before using the helpers.
struct Drawing {
    explicit Drawing(std::vector<atom> args)
    {
        // The class has to be registered before an instance can be made by name. This runs for
        // each Drawing, so the initialiser is called many times in one process.
        mgraphics_initclass();
        x = (t_mgraphics *)object_new_typed(gensym("nobox"), gensym("mgraphics"), (long)args.size(), args.data());
    }
    explicit Drawing(const std::string &args = "") : Drawing(atoms_of(args)) {}
    ~Drawing() { object_free(x); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    void send(const char *msg, std::vector<atom> args) const
    {
        // The null result pointer drops any answer; ask is the variant that keeps it.
        object_method_typed(x, gensym(msg), (long)args.size(), args.data(), nullptr);
    }
    void send(const char *msg, const std::string &args = "") const { send(msg, atoms_of(args)); }
    // The answer in the result atom, and the method's own result.
    atom ask(const char *msg, const std::string &args = "", t_vek_err *err = nullptr) const
    {
        std::vector<atom> av = atoms_of(args);
        atom rv;
        t_vek_err e = object_method_typed(x, gensym(msg), (long)av.size(), av.data(), &rv);
        if (err)
            *err = e;
        return rv;
    }
    // The answered atom array as doubles.
    std::vector<double> floats(const char *msg, const std::string &args = "") const
    {
        return drawtest::floats_of(ask(msg, args));
    }
    // Reads the context directly, so it gives plain context coordinates even when the object is
    // set to relative ones. Comparing it with get_current_point checks the conversion from both
    // sides.
    std::pair<double, double> point() const
    {
        double px, py;
        jgraphics_get_current_point(x->g, &px, &py);
        return {px, py};
    }
    // Needs an instance with its own surface. One that belongs to a box has a null surface and
    // cannot be read this way.
    juce::Colour at(int px, int py) const { return x->surface->image.getPixelAt(px, py); }

    t_mgraphics *x;
};

TEST(MGraphics, CreationSizesAndBoxOwnedInstances)
{
    // No arguments give 64 x 64, a side of 0 is raised to 1, and a single number is used for both
    // sides.
    struct Case {
        const char *args;
        long w, h;
    } cases[] = {{"", 64, 64}, {"0 0", 1, 1}, {"300", 300, 300}, {"7 2", 7, 2}};
    for (const Case &c : cases) {
        Drawing d(c.args);
        ASSERT_NE(d.x, nullptr) << c.args;
        EXPECT_EQ(d.x->size[0], c.w) << c.args;
        EXPECT_EQ(d.x->size[1], c.h) << c.args;
        EXPECT_EQ(jgraphics_image_surface_get_height(d.x->surface), c.h) << c.args;
        EXPECT_EQ(d.x->autosketch, 1);
        EXPECT_EQ(d.x->autopaint, 0);
    }
    Drawing init;
    // init swaps the two defaults checked in the loop: autosketch goes from 1 to 0 and autopaint
    // from 0 to 1.
    init.send("init");
    EXPECT_EQ(init.x->autosketch, 0);
    EXPECT_EQ(init.x->autopaint, 1);

    // Any object given as the argument becomes the box, so an empty atom array will do. The inner
    // block ends the instance's life before the owner is freed.
    _atomarray *owner = atomarray_new(0, nullptr);
    {
        Drawing boxed(std::vector<atom>{AO(owner)});
        EXPECT_EQ(boxed.x->box, (object *)owner);
        // An instance with a box makes no surface and has no context until one is set, so the
        // drawing message below is refused with a post.
        EXPECT_EQ(boxed.x->surface, nullptr);
        PostCapture posts;
        boxed.send("move_to", "1 1");
        EXPECT_TRUE(posts.contains("mgraphics: no jgraphics context", 1));
        // The owner lends its context for a paint.
        drawtest::Canvas canvas;
        // From here the messages draw on the canvas: the rectangle covers 0 to 10 both ways, so
        // the pixel at 5, 5 becomes opaque.
        object_attr_setobj(boxed.x, gensym("jgraphics"), canvas.g);
        boxed.send("rectangle", "0 0 10 10");
        boxed.send("fill");
        EXPECT_EQ(canvas.alpha(5, 5), 255);
    }
    object_free(owner);

    PostCapture posts;
    // A side of 50000 is refused: no object comes back and exactly one line is posted. The
    // temporary list lives until the end of the whole expression, so its data pointer is good
    // during the call.
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("mgraphics"), 1, atoms_of("50000").data()), nullptr);
    EXPECT_EQ(posts.lines().size(), 1u);
}

TEST(MGraphics, RelativeCoordinatesPutTheOriginInTheMiddle)
{
    // With a height of 100 one unit is 50 pixels, the middle is at pixel 100, 50, and y points up.
    // The width does not change the unit; it only makes x run from -2 to 2.
    Drawing d("200 100");
    object_attr_setlong(d.x, gensym("relative_coords"), 1);
    struct Case {
        const char *msg, *args;
        double px, py;
    } cases[] = {{"move_to", "0 0", 100, 50},    {"move_to", "-2 1", 0, 0},      {"line_to", "2 -1", 200, 100},
                 {"rel_line_to", "-1 1", 150, 50}, {"rel_move_to", "0.5 0", 175, 50}};
    // The cases build on each other, so their order matters. From 200, 100 the relative line of
    // -1, 1 goes 50 left and 50 up to 150, 50; the relative move of 0.5, 0 then adds 25, giving
    // 175.
    for (const Case &c : cases) {
        d.send(c.msg, c.args);
        EXPECT_EQ(d.point(), std::make_pair(c.px, c.py)) << c.msg << " " << c.args;
    }
    d.send("set_line_width", "0.1");
    // Lengths use the same unit: 0.1 * 50 = 5 pixels.
    EXPECT_DOUBLE_EQ(jgraphics_get_line_width(d.x->g), 5);
    d.send("move_to", "0.5 0.5");
    // The point went in as pixel 125, 25 and must come back in relative units.
    EXPECT_EQ(d.floats("get_current_point"), (std::vector<double>{0.5, 0.5}));

    // Translations scale by half the height in both directions, and read back.
    d.send("translate", "1 1");
    std::vector<double> m = d.floats("get_matrix");
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[4], 1);
    EXPECT_EQ(m[5], 1);
    // With no numbers given, the context's own 0, 0 is converted. The translation moves it to
    // pixel 50, 50, which is (50 - 100) / 50 = -1 across and 0 up. Unlike points, a translation
    // does not turn y over.
    EXPECT_EQ(d.floats("user_to_device"), (std::vector<double>{-1, 0}));
    d.send("identity_matrix");
    d.send("transform", "2 0 0 2 0.5 0");
    double ox = 0, oy = 0;
    jgraphics_user_to_device(d.x->g, &ox, &oy);
    // The offset of the given matrix is scaled like a translation: 0.5 * 50 = 25. The origin shows
    // only the offset, because the factor 2 has no effect on 0.
    EXPECT_EQ(ox, 25);

    // Rectangles: corner as a point, sides as lengths.
    d.send("identity_matrix");
    // Drops the lines drawn earlier, which would otherwise widen the extents measured below.
    d.send("new_path");
    d.send("rectangle", "-1 1 1 1");
    // The corner -1, 1 is pixel 50, 0 and the sides are 50 pixels, so the shape ends at pixel 100,
    // 50, the relative origin. The two queries fall on pixels 75, 25 inside it and 125, 25
    // outside.
    EXPECT_EQ(d.floats("fill_extents"), (std::vector<double>{-1, 1, 0, 0}));
    EXPECT_EQ(d.ask("in_fill", "-0.5 0.5").a_w.w_long, 1);
    EXPECT_EQ(d.ask("in_fill", "0.5 0.5").a_w.w_long, 0);
}

TEST(MGraphics, DispatcherReadsNumbersAndReportsWhatIsMissing)
{
    Drawing d("40 40");
    PostCapture posts;
    d.send("move_to", "3 4");
    d.send("line_to", "9");
    // One number is too few for line_to: it posts a message and adds nothing, so the current point
    // stays at 3, 4.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"mgraphics: not enough arguments for line_to"}));
    EXPECT_EQ(d.point(), std::make_pair(3.0, 4.0));
    // Values that are not finite are read as 0 and do not reach the path as they are.
    d.send("move_to", std::vector<atom>{vektest::AF(NAN), vektest::AF(INFINITY)});
    EXPECT_EQ(d.point(), std::make_pair(0.0, 0.0));
    d.send("move_to", "5 6 7 8");  // extra numbers are ignored
    EXPECT_EQ(d.point(), std::make_pair(5.0, 6.0));

    t_vek_err err;
    // A query with too few numbers reports it twice, through its return value and through a posted
    // message.
    d.ask("in_fill", "1", &err);
    EXPECT_EQ(err, VEK_ERR_GENERIC);
    EXPECT_TRUE(posts.contains("mgraphics: in_fill needs x and y args", 1));
}

TEST(MGraphics, AutofillFillsShapesButNotPaths)
{
    Drawing d("40 40");
    object_attr_setlong(d.x, gensym("autofill"), 1);
    d.send("set_source_rgb", "1 0 0");
    // 6.3 is just over two pi, so this is a full circle. It still counts as a path, and its centre
    // stays clear until something fills it.
    d.send("arc", "30 30 5 0 6.3");
    EXPECT_EQ(d.at(30, 30).getAlpha(), 0);
    d.send("rectangle", "0 0 10 10");
    EXPECT_EQ(d.at(5, 5), juce::Colours::red);
    // The numbers are the bounding box, not the centre: 20 to 30 across and 0 to 10 down, so the
    // pixel tested at 25, 5 is the middle.
    d.send("ellipse", "20 0 10 10");
    EXPECT_EQ(d.at(25, 5), juce::Colours::red);
    d.send("clear_surface");
    EXPECT_EQ(d.at(5, 5).getAlpha(), 0);
}

TEST(MGraphics, LineCapsJoinsAndWidthByName)
{
    Drawing d;
    // Each unknown name follows a known one. After "round", the answer "butt" shows that "wedge"
    // resets the cap and does not leave it alone; "sharp" does the same to the join after "bevel".
    struct Case {
        const char *set, *get, *name, *answer;
    } cases[] = {{"set_line_cap", "get_line_cap", "round", "round"},
                 {"set_line_cap", "get_line_cap", "wedge", "butt"},
                 {"set_line_cap", "get_line_cap", "square", "square"},
                 {"set_line_join", "get_line_join", "bevel", "bevel"},
                 {"set_line_join", "get_line_join", "sharp", "miter"}};
    for (const Case &c : cases) {
        d.send(c.set, c.name);
        // The cast binds the returned atom to a reference so that its address can be taken. The
        // atom lives until the end of the statement, long enough for the comparison.
        EXPECT_EQ(atom_getsym(&(const atom &)d.ask(c.get)), gensym(c.answer)) << c.set << " " << c.name;
    }
    d.send("set_line_width", "3");
    EXPECT_EQ(atom_getfloat(&(const atom &)d.ask("get_line_width")), 3);

    // Without a context the queries differ: line width and matrix return an error, while line cap
    // still answers "butt" and the current point 0, 0.
    Drawing boxed(std::vector<atom>{AO(d.x)});  // any object: no context of its own
    t_vek_err err;
    boxed.ask("get_line_width", "", &err);
    EXPECT_EQ(err, VEK_ERR_GENERIC);
    EXPECT_EQ(atom_getsym(&(const atom &)boxed.ask("get_line_cap")), gensym("butt"));
    boxed.ask("get_matrix", "", &err);
    EXPECT_EQ(err, VEK_ERR_GENERIC);
    EXPECT_EQ(boxed.floats("get_current_point"), (std::vector<double>{0, 0}));
}

TEST(MGraphics, PatternsAndPathsTravelAsCompanionObjects)
{
    Drawing d("20 20");
    // No colour numbers, no pattern. The next call gives three, and the missing alpha counts as
    // opaque, as the painted pixel shows.
    EXPECT_EQ(d.ask("pattern_create_rgba").a_type, ATOM_NOTHING);
    atom solid = d.ask("pattern_create_rgba", "0 0 1");
    ASSERT_EQ(object_classname(atom_getobj(&solid)), gensym("mgraphics_pattern"));
    object *pattern = atom_getobj(&solid);
    atom rv;
    object_method_typed(pattern, gensym("get_type"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym("solid"));
    // The context must take its reference here, before the pattern object is freed and the paint
    // uses it.
    d.send("set_source", std::vector<atom>{solid});
    object_free(pattern);  // the context keeps its own reference
    d.send("paint");
    EXPECT_EQ(d.at(10, 10), juce::Colours::blue);

    atom linear = d.ask("pattern_create_linear", "0 0 20 0");
    object *lp = atom_getobj(&linear);
    object_method_typed(lp, gensym("get_type"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym("linear"));
    // The unknown name comes last, and the extend read back afterwards is "none", not "reflect".
    for (const char *name : {"reflect", "nonsense"}) {
        std::vector<atom> av = atoms_of(name);
        object_method_typed(lp, gensym("set_extend"), 1, av.data(), nullptr);
    }
    object_method_typed(lp, gensym("get_extend"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym("none"));
    std::vector<atom> tr = atoms_of("4 5");
    object_method_typed(lp, gensym("translate"), 2, tr.data(), nullptr);
    object_method_typed(lp, gensym("get_matrix"), 0, nullptr, &rv);
    _atomarray *m = (_atomarray *)atom_getobj(&rv);
    atom x0;
    // Index 4 is the horizontal offset of the six numbers. Only a value other than 0 is asked for,
    // so the test does not fix its sign or size.
    atomarray_getindex(m, 4, &x0);
    EXPECT_NE(atom_getfloat(&x0), 0);
    // The answered array belongs to the caller, as do the pattern objects.
    object_free(m);
    object_free(lp);

    // An empty pattern made by name answers its first names and -1 for the matrix.
    object *empty = (object *)object_new_typed(gensym("nobox"), gensym("mgraphics_pattern"), 0, nullptr);
    object_method_typed(empty, gensym("get_extend"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym("none"));
    // Called through object_method, which passes the count, the list and the result pointer
    // straight on. The pointer-sized return is cast to a number so that it can be compared with
    // -1.
    EXPECT_EQ((long)(t_ptr_int)object_method(empty, gensym("get_matrix"), (void *)0, nullptr, &rv), -1);
    object_free(empty);

    // Paths: a copy keeps the current path, appending brings it back.
    d.send("new_path");
    d.send("rectangle", "2 2 4 4");
    atom copied = d.ask("copy_path");
    ASSERT_EQ(object_classname(atom_getobj(&copied)), gensym("mgraphics_path"));
    // Empties the current path, so the extents found below, 2, 2 to 2 + 4, 2 + 4, can only come
    // from the copy.
    d.send("new_path");
    d.send("append_path", std::vector<atom>{copied});
    EXPECT_EQ(d.floats("fill_extents"), (std::vector<double>{2, 2, 6, 6}));
    object_free(atom_getobj(&copied));
}

TEST(MGraphics, ImagesFromImageBuffers)
{
    // Registers the image class; without it the object could not be made by name on the next
    // lines.
    sketch_image_init();
    std::vector<atom> size = atoms_of("4 4");
    object *img = (object *)object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, size.data());
    std::vector<atom> green = atoms_of("0 1 0 1");
    // The 4 is the number of atoms, cast because the call takes pointer-sized arguments. Full
    // green is named lime among JUCE's colours.
    object_method(img, gensym("clear"), (void *)4, green.data());

    Drawing d("20 20");
    // With only the image given it is drawn at 0, 0 in its own size, so it covers pixels 0 to 3
    // and leaves 5, 5 clear.
    d.send("image_surface_draw", std::vector<atom>{AO(img)});
    EXPECT_EQ(d.at(3, 3), juce::Colours::lime);
    EXPECT_EQ(d.at(5, 5).getAlpha(), 0);
    std::vector<atom> args = {AO(img)};
    // The first four numbers pick the source, all of the 4 x 4 image, and the last four the
    // target: 8 x 8 at 10, 10. The enlarged image covers pixels 10 to 17, so the checks look at
    // its last pixel and at the one just before its corner.
    for (double v : {0.0, 0.0, 4.0, 4.0, 10.0, 10.0, 8.0, 8.0})
        args.push_back(vektest::AF(v));
    d.send("image_surface_draw", args);
    EXPECT_EQ(d.at(17, 17), juce::Colours::lime);
    EXPECT_EQ(d.at(9, 9).getAlpha(), 0);

    // A whole-area fill from the image as a source, placed at 0, 0.
    Drawing s("8 8");
    s.send("set_source_surface", std::vector<atom>{AO(img)});
    s.send("paint");
    EXPECT_EQ(s.at(2, 2), juce::Colours::lime);
    // Without an image there is no pattern, and the answer is an empty atom.
    atom p = s.ask("pattern_create_for_surface", "");
    EXPECT_EQ(p.a_type, ATOM_NOTHING);
    std::vector<atom> with = {AO(img)};
    atom rv;
    // Sent directly because ask builds its arguments from text, which cannot carry an object.
    object_method_typed(s.x, gensym("pattern_create_for_surface"), 1, with.data(), &rv);
    atom type;
    object_method_typed(atom_getobj(&rv), gensym("get_type"), 0, nullptr, &type);
    EXPECT_EQ(atom_getsym(&type), gensym("surface"));
    object_free(atom_getobj(&rv));

    // The image copies an instance's surface by name of its class.
    std::vector<atom> from = {AO(s.x)};
    object *copy = (object *)object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, from.data());
    // The new image takes its size from the drawing's surface, 8 x 8, and not from numbers.
    EXPECT_EQ(((t_sketch_image *)copy)->width, 8);
    object_free(copy);
    object_free(img);
}

}  // namespace

namespace {

// A box stand-in: a "paint" method that draws and a text field with
// "visible". It is no patcher box, so nothing is asked to redraw (the
// application's tests see a real box redrawn).
struct Field {
    // The object header comes first so that a pointer to the struct can be used as an object
    // pointer; Box below follows the same rule.
    object ob;
    char visible;
};

struct Box {
    object ob;
    object *textfield;
    // Holds the view handed to the latest paint. The tests read it as null before any paint, so
    // they depend on object_alloc returning zeroed memory.
    object *painted_view;
};


// Registers the test classes on the first call, whichever box is asked for. The statics are set up
// once, so later calls only pick a class and do not register a name twice.
vekclass *box_class(bool patcherview)
{
    static vekclass *field = [] {
        vekclass *k = class_new("mgtestfield", nullptr, nullptr, sizeof(Field), nullptr, ATOM_CANT, 0);
        class_addattr(k, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr, offsetof(Field, visible)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)field;
    auto make = [](const char *name, bool view) {
        vekclass *k = class_new(name, nullptr, nullptr, sizeof(Box), nullptr, ATOM_CANT, 0);
        class_addattr(k, attr_offset_new("textfield", gensym("object"), 0, nullptr, nullptr, offsetof(Box, textfield)));
        // The plus sign turns the lambda into a plain function pointer, which the cast to method
        // needs; this works only while it captures nothing.
        class_addmethod(k, (method)+[](Box *b, object *view) { b->painted_view = view; }, "paint", ATOM_CANT, 0);
        // The method does nothing. Its presence alone sets this class apart from the plain box,
        // and the test below expects parentpaint to leave such a box unpainted.
        if (view)
            class_addmethod(k, (method)+[](Box *) {}, "newpatcherview", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    };
    static vekclass *plain = make("mgtestbox", false), *withview = make("mgtestpatcherbox", true);
    return patcherview ? withview : plain;
}

TEST(MGraphics, BoxOwnedInstancesReachTheirBox)
{
    box_class(false);
    Box *b = (Box *)object_alloc(box_class(false));
    Field *f = (Field *)object_alloc(class_findbyname(gensym("nobox"), gensym("mgtestfield")));
    b->textfield = (object *)f;
    Drawing d(std::vector<atom>{AO(b)});
    // The attribute has no value of its own here: it reads and writes "visible" of the object in
    // the box's "textfield", as the check of f->visible shows.
    EXPECT_EQ(object_attr_getlong(d.x, gensym("textfieldvisible")), 0);
    object_attr_setlong(d.x, gensym("textfieldvisible"), 1);
    EXPECT_EQ(f->visible, 1);
    EXPECT_EQ(object_attr_getlong(d.x, gensym("textfieldvisible")), 1);
    d.send("redraw");

    // The parent's paint runs inside a saved context, and only with a view.
    drawtest::Canvas canvas;
    object_attr_setobj(d.x, gensym("jgraphics"), canvas.g);
    // A context is set but no view yet, so the box's paint method must not run.
    d.send("parentpaint");
    EXPECT_EQ(b->painted_view, nullptr);
    // The view is only passed on and compared, so the text field can stand in for one.
    object_attr_setobj(d.x, gensym("view"), f);
    jgraphics_set_line_width(canvas.g, 4);
    d.send("parentpaint");
    EXPECT_EQ(b->painted_view, (object *)f);

    Box *pb = (Box *)object_alloc(box_class(true));
    Drawing inner(std::vector<atom>{AO(pb)});
    object_attr_setobj(inner.x, gensym("jgraphics"), canvas.g);
    object_attr_setobj(inner.x, gensym("view"), f);
    inner.send("parentpaint");
    // Context and view are both set, exactly as for the plain box that was painted, so the class
    // of the box is what keeps its paint from running.
    EXPECT_EQ(pb->painted_view, nullptr);
    object_free(pb);
    object_free(f);
    object_free(b);
}

}  // namespace
