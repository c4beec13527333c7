// A box colour linked to a host colour ("tarn_" + name) keeps its link
// when it is loaded with the host's default of that colour, after the host
// has sent colours of its own; any other saved colour is the user's own.
#include "parameters/tests/paramfixture.h"
#include "parameters/global/paramglobal.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/style.h"

namespace {

using namespace ptest;

struct ColourBox {
    _jbox box;
    double frame[4];
};
vekclass *s_box;

void *box_new(symbol *, long argc, atom *argv)
{
    auto *x = (ColourBox *)object_alloc(s_box);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->box);
    return x;
}

void box_free(ColourBox *x) { jbox_free(&x->box); }

void register_box()
{
    if (s_box)
        return;
    s_box = class_new("ptest_colourbox", (method)box_new, (method)box_free, sizeof(ColourBox), nullptr, ATOM_GIMME, 0);
    class_setflags(s_box, CLASS_FLAG_BOX);
    jbox_initclass(s_box, 0);
    class_addattr(s_box, attr_offset_array_new("framecolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(ColourBox, frame)));
    class_attr_addattr_parse(s_box, "framecolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(s_box, "framecolor", "dynamiccolor_default", gensym("symbol"), 0, "tarn_focus_frame");
    class_attr_dynamiccolor_init(s_box, gensym("framecolor"), 0);
    class_register(gensym("box"), s_box);
}

_jbox *load_box(_jpatcher *p, std::vector<double> saved)
{
    _dictionary *d = dictionary_new();
    std::vector<atom> v(saved.size());
    for (size_t i = 0; i < saved.size(); i++)
        atom_setfloat(&v[i], saved[i]);
    dictionary_appendatoms(d, gensym("framecolor"), (long)v.size(), v.data());
    _dictionary *saa = dictionary_new();   // the link's saved settings, here none but the entry
    dictionary_appenddictionary(saa, gensym("framecolor"), (object *)dictionary_new());
    dictionary_appenddictionary(d, gensym("saved_attribute_attributes"), (object *)saa);
    dictionary_appendsym(d, gensym("vekclass"), gensym("ptest_colourbox"));
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 10 + 10 * i);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    atom a, res;
    atom_setobj(&a, d);
    atom_setobj(&res, nullptr);
    jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
    object_free(d);
    return (_jbox *)atom_getobj(&res);
}

TEST(ParamStyle, ALinkSavedWithTheHostDefaultStays)
{
    register_box();
    _dictionary *sent = dictionary_new();   // the host's own frame colour
    atom red[3];
    atom_setfloat(red, 1), atom_setfloat(red + 1, 0), atom_setfloat(red + 2, 0);
    dictionary_appendatoms(sent, gensym("focus_frame"), 3, red);
    param_global_colors_changed(param_global_getinstance(), sent);
    object_free(sent);

    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    const double grey = 80 / 255.0;   // the default of "focus_frame"
    const struct { std::vector<double> saved; bool linked; } cases[] = {
        {{grey, grey, grey, 1}, true}, {{1, 0, 0, 1}, true}, {{0, 0, 1, 1}, false}};
    for (const auto &c : cases) {
        _jbox *b = load_box(p, c.saved);
        ASSERT_TRUE(b);
        EXPECT_EQ(object_attr_dynamiccolor_geton(b, gensym("framecolor")), c.linked) << c.saved[0];
        if (c.linked) {   // a kept link shows the host's colour
            EXPECT_EQ(text(get(b, "framecolor")), "1 0 0 1") << c.saved[0];
        }
    }
    object_free(p);
}

} // namespace
