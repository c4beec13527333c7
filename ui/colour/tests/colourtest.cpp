// The colour tests' fixture (see colourtest.h).
#include "ui/colour/tests/colourtest.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jbox.h"
#include "style/style.h"
#include "ui/colour/colour.h"
#include "ui/colour/filldemo.h"

#include <cstddef>

namespace colourtest {
namespace {

// One struct serves all three box classes, which differ in the attribute name under which colour
// is reached. box has to stay first, as x is used both as a _jbox and as an object.
struct t_cwbox {
    _jbox box;
    _jrgba colour;
    symbol *colorattrname;
};

void *cw_new(vekclass *c, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (t_cwbox *)object_alloc(c);
    // Defaults go in before attr_dictionary_process, so that saved attributes overwrite them;
    // without a dictionary they stay. jbox_ready comes last, when the box has its values.
    x->colour = {0, 0, 0, 1};
    x->colorattrname = gensym("accentcolor");
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    if (d)
        attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

vekclass *s_classes[3];
// The constructor's arguments do not say which class is being made, so each class gets its own
// instance. N has to match the slot that classes_register fills; the slot is read when a box is
// made, after registration.
template <int N> void *cw_new_n(symbol *, long argc, atom *argv) { return cw_new(s_classes[N], argc, argv); }
void cw_free(t_cwbox *x) { jbox_free(&x->box); }

vekclass *make(const char *name, const char *attr, method newfn, bool named, bool mapped)
{
    vekclass *c = class_new(name, newfn, (method)cw_free, sizeof(t_cwbox), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_array_new(attr, gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                           (long)offsetof(t_cwbox, colour)));
    if (named)
        class_addattr(c, attr_offset_new("colorattrname", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_cwbox, colorattrname)));
    if (mapped)
        class_attr_stylemap(c, attr, "color");
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    return c;
}

} // namespace

void classes_register()
{
    if (s_classes[0])
        return;
    vekcolour_init();
    filldemo_initclass();   /* a start-up step of its own */
    s_classes[0] = make("cwnamed", "accentcolor", (method)cw_new_n<0>, true, false);
    s_classes[1] = make("cwplain", "color", (method)cw_new_n<1>, false, false);
    s_classes[2] = make("cwmapped", "bordercolor", (method)cw_new_n<2>, false, true);
}

vektest::TempFolder &files()
{
    static vektest::TempFolder folder("vek-colour");
    return folder;
}

short files_path()
{
    static short path = 0;
    if (!path) {
        path = path_new_from_folder(files().root().c_str());
        path_searchpath_add(path, 0);
    }
    return path;
}

std::string swatches_json(const std::vector<std::string> &colours)
{
    std::string s = "{\"swatches\": [";
    // An entry starting with [ is wrapped: [0, 0, 1, 1] becomes {"color": [0, 0, 1, 1]}. Others go
    // in as they are; empty() is asked first, so no first character is looked for in an empty
    // string.
    for (size_t i = 0; i < colours.size(); i++)
        s += (i ? ", " : "") + (colours[i].empty() || colours[i][0] != '[' ? colours[i] : "{\"color\": " + colours[i] + "}");
    return s + "]}";
}

_jrgba colour_attr(object *o, const char *attr)
{
    // -1 is no valid component, so an attribute that gives nothing cannot pass for black.
    double v[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(o, gensym(attr), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

juce::MouseEvent at(juce::Component *c, float x, float y, bool dragged)
{
    const juce::Time now = juce::Time::getCurrentTime();
    // A dragged event puts its press 10 pixels below the point, so at(c, 50, 60, true) has come 10
    // pixels from (50, 70) and reports itself as a drag.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0, 0, 0, 0, 0, c, c, now,
                            dragged ? juce::Point<float>(x, y + 10) : juce::Point<float>(x, y), now, 1, dragged);
}

} // namespace colourtest
