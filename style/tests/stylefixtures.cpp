// The fixtures of stylefixtures.h and the environment that starts the kernel.
#include "style/tests/stylefixtures.h"
#include "tests/support/kernel.h"

#include <cstddef>

namespace stest {

// One list for the whole process, handed out by reference so that the boxes add to it and a test
// can clear it. Entries of earlier tests stay until then, so a test has to clear it before the
// change it watches.
std::vector<std::pair<void *, symbol *>> &fontchanges()
{
    static std::vector<std::pair<void *, symbol *>> list;
    return list;
}

// The position of a name is also its row in StyleBox::colors. The getter of "elementcolor" counts
// on row 2, so a new order has to be followed there and in register_classes.
const char *const kColors[8] = {"color",       "bgcolor",           "elementcolor", "selectioncolor",
                                "stripecolor", "textcolor_inverse", "bordercolor",  "clearcolor"};

namespace {

vekclass *s_box;

void *box_new(symbol *, long argc, atom *argv) { return new_box_object(s_box, BOXFLAG_FONTATTR, argc, argv); }

// The colours lie inside the record itself, so the box part is all there is to release.
void box_free(StyleBox *x) { jbox_free(&x->box); }

// Answers into the caller's array when it has room for four atoms and otherwise allocates one,
// which get() below frees. A stored 0.25 is read as 0.5, so a test can tell whether a value came
// through the getter or straight from the field.
t_vek_err doubled_get(StyleBox *x, void *, long *ac, atom **av)
{
    if (!*av || *ac < 4)
        *av = (atom *)sysmem_newptr(4 * sizeof(atom));
    *ac = 4;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, x->colors[2][i] * 2);
    return VEK_ERR_NONE;
}

void *box_fontchanged(StyleBox *x, symbol *name)
{
    fontchanges().push_back({x, name});
    return nullptr;
}

// Run by the kernel start at the end of this file. The attributes are added first and given their
// style marks afterwards, and the class is registered last, when it is complete.
void register_classes()
{
    s_box = class_new("stylebox", (method)box_new, (method)box_free, sizeof(StyleBox), nullptr, ATOM_GIMME, 0);
    class_setflags(s_box, CLASS_FLAG_BOX);
    class_addmethod(s_box, (method)box_fontchanged, "fontchanged", ATOM_CANT, 0);
    jbox_initclass(s_box, BOXFLAG_FONTATTR);
    for (int i = 0; i < 8; i++) {
        // Each colour takes four doubles, so row 2 begins 2 * 4 * 8 = 64 bytes after the start of
        // colors.
        long offset = (long)(offsetof(StyleBox, colors) + i * 4 * sizeof(double));
        method get = i == 2 ? (method)doubled_get : nullptr;
        class_addattr(s_box, attr_offset_array_new(kColors[i], gensym("float64"), 4, 0, get, nullptr, -1, offset));
        class_attr_addattr_parse(s_box, kColors[i], "style", gensym("symbol"), 0, "rgba");
    }
    class_attr_stylemap(s_box, "color", "accentcolor");
    for (const char *name : kColors)
        class_attr_setstyle(s_box, name);
    // StyleBox has no field for the fill, so this attribute is made without an offset, unlike the
    // colours above.
    class_addattr(s_box, attribute_new("bgfillcolor", gensym("float64"), 0, nullptr, nullptr));
    class_attr_setstyle(s_box, "bgfillcolor");
    class_attr_setfill(s_box, "bgfillcolor", 0);
    // The two font attributes are not added in this function; they belong to the box part set up
    // with BOXFLAG_FONTATTR, so that call has to come before this loop.
    for (const char *font : {"fontname", "fontsize"})
        class_attr_setstyle(s_box, font);
    class_addattr(s_box, attr_offset_array_new("knobcolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(StyleBox, knob)));
    class_attr_addattr_parse(s_box, "knobcolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(s_box, "knobcolor", "dynamiccolor_default", gensym("symbol"), 0, "knob_default");
    class_attr_dynamiccolor_init(s_box, gensym("knobcolor"), 0);
    class_register(gensym("box"), s_box);
}

} // namespace

// The box part is set up first, then the saved attributes are applied to it, and jbox_ready comes
// last, when the box has its values. If the box part fails, the half-made object is freed and the
// caller gets null.
void *new_box_object(vekclass *c, long flags, long argc, atom *argv)
{
    _jbox *x = (_jbox *)object_alloc(c);
    if (jbox_new(x, flags, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b_object = (object *)x;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(x);
    return x;
}

_jpatcher *new_patcher() { return (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr); }

void free_patcher(_jpatcher *p) { object_free(p); }

// Adds the class and a fixed rectangle to d before the patcher makes the box from it. The caller
// must not use d afterwards.
_jbox *make_box_from(_jpatcher *p, _dictionary *d, const char *cls)
{
    dictionary_appendsym(d, gensym("vekclass"), gensym(cls));
    atom r[4];
    atom_setfloat(r, 10), atom_setfloat(r + 1, 10), atom_setfloat(r + 2, 50), atom_setfloat(r + 3, 20);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    atom a, res;
    atom_setobj(&a, d);
    // Starts as null, so that null is returned if the patcher puts no box there.
    atom_setobj(&res, nullptr);
    jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
    object_free(d);
    return (_jbox *)atom_getobj(&res);
}

// Without a style no "style" entry is written at all, which is not the same as an empty one.
_jbox *make_box(_jpatcher *p, const char *style)
{
    _dictionary *d = dictionary_new();
    if (style)
        dictionary_appendsym(d, gensym("style"), gensym(style));
    return make_box_from(p, d);
}

void set(void *o, const char *name, std::vector<double> v)
{
    std::vector<atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    object_attr_setvalueof(o, gensym(name), (long)av.size(), av.data());
}

void setsym(void *o, const char *name, const char *value)
{
    object_attr_setsym(o, gensym(name), gensym(value));
}

// Starts with no array, so the getter has to allocate, and the array is freed once its numbers are
// copied. An attribute that can't be read gives an empty vector.
std::vector<double> get(void *o, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

std::array<double, 4> rgba(double r, double g, double b, double a) { return {r, g, b, a}; }
std::vector<double> vec(const _jrgba &c) { return {c.red, c.green, c.blue, c.alpha}; }

_style *make_style(void *patcher, const char *name, const char *parent)
{
    _style *s = style_new(gensym(name));
    if (parent)
        style_setparent(s, gensym(parent));
    style_store(patcher, gensym(name), s);
    return s;
}

// Stores the value under "default" and then marks it as the style's own, so that it counts as set
// here and not as inherited.
void put(_style *s, const char *attr, std::vector<double> v)
{
    std::vector<atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    style_setvalueof(s, gensym(attr), gensym("default"), (long)av.size(), av.data());
    inheritab_setflag(s, gensym(attr), INHERITAB_OWNVALUE, 1, 0);
}

} // namespace stest

// Initialised before main runs, so the kernel environment is in place before the first test. The
// variable exists for this call alone.
static ::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, stest::register_classes);
