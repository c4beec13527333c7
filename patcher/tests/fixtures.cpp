// The fixtures of fixtures.h and the test environment that starts the kernel.
#include "patcher/tests/fixtures.h"
#include "kernel/eventcontext.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"

#include <cmath>
#include <cstddef>

namespace ptest {
namespace {

vekclass *s_view, *s_box, *s_obj;

// One handler serves all three messages, so the selector s becomes the note's kind. The first atom
// is the notification's name and the second its subject; a message with fewer than two atoms is
// dropped.
void view_note(View *v, symbol *s, long argc, atom *argv)
{
    if (v->notes && argc >= 2)
        v->notes->push_back({s->name, atom_getsym(argv)->name, atom_getobj(argv + 1), systhread_ismainthread() != 0});
}

t_vek_err view_getvisible(View *v, void *, long *ac, atom **av)
{
    if (!systhread_ismainthread())
        v->visibleoffmain++;
    char alloc = 0;
    atom_alloc(ac, av, &alloc);
    atom_setlong(*av, v->visible);
    return VEK_ERR_NONE;
}

void *box_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    TestBox *x = (TestBox *)object_alloc(s_box);
    t_atom_long ins = 1, outs = 1;
    dictionary_getlong(d, gensym("ins"), &ins);
    dictionary_getlong(d, gensym("outs"), &outs);
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box acts as its own object, unlike an object box, which holds a separate one.
    x->box.b_object = (object *)x;
    for (long i = 0; i < outs; i++)
        outlet_new(x, nullptr);
    // The box itself is the leftmost inlet and the proxies are numbered from the right down to 1,
    // so ins = 2 makes proxies 2 and 1 and three inlets in all.
    for (long i = ins; i > 0; i--)
        proxy_new(x, i, nullptr);
    jbox_ready(&x->box);
    return x;
}

void box_free(TestBox *x) { jbox_free(&x->box); }
void box_anything(TestBox *, symbol *, long, atom *) {}

void *obj_new(symbol *, long argc, atom *argv)
{
    TestObj *x = (TestObj *)object_alloc(s_obj);
    x->args = argc;
    x->first = argc > 0 ? atom_getlong(argv) : 0;
    x->variant = eventcontext_get() ? eventcontext_get()->variant : -1;
    proxy_new(x, 1, nullptr);
    outlet_new(x, nullptr);
    return x;
}

// Retyping arrives as a message named after the class, carrying the new arguments. args keeps the
// count from creation, and other messages are ignored.
void obj_anything(TestObj *x, symbol *s, long argc, atom *argv)
{
    if (s == gensym("ptestobj")) {
        x->retyped++;
        x->first = argc > 0 ? atom_getlong(argv) : 0;
        x->variant = eventcontext_get() ? eventcontext_get()->variant : -1;
    }
}

} // namespace

vekclass *view_class() { return s_view; }

View *make_view(_jpatcher *p, bool visible)
{
    View *v = (View *)object_alloc(s_view);
    v->notes = new std::vector<Note>;
    v->visible = visible;
    v->visibleoffmain = 0;
    jpatcher_linkview(p, v);
    return v;
}

void free_view(_jpatcher *p, View *v)
{
    // Unlinking comes first, so the patcher no longer notifies the view when its list is deleted.
    // The class has no free method, so object_free alone would leak the list.
    jpatcher_unlinkview(p, v);
    delete v->notes;
    v->notes = nullptr;
    object_free(v);
}

std::vector<std::string> names(const View *v, const std::string &kind, void *subject)
{
    std::vector<std::string> out;
    for (const Note &n : *v->notes)
        if (n.kind == kind && (!subject || n.subject == subject))
            out.push_back(n.name);
    return out;
}

void clear(View *v) { v->notes->clear(); }

// ins counts the inlets beyond the first. A null id leaves the key out and the patcher chooses
// one.
_jbox *make_box(_jpatcher *p, double x, double y, double w, double h, long ins, long outs, const char *id)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym("ptestbox"));
    atom r[4];
    atom_setfloat(r, x), atom_setfloat(r + 1, y), atom_setfloat(r + 2, w), atom_setfloat(r + 3, h);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    dictionary_appendlong(d, gensym("ins"), ins);
    dictionary_appendlong(d, gensym("outs"), outs);
    if (id)
        dictionary_appendsym(d, gensym("id"), gensym(id));
    atom a, res;
    atom_setobj(&a, d);
    // Preset to null, so a creation that stores no result returns null.
    atom_setobj(&res, nullptr);
    jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
    object_free(d);
    return (_jbox *)atom_getobj(&res);
}

_jpatcher *new_patcher() { return (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr); }

void register_classes()
{
    s_view = class_new("ptestview", nullptr, nullptr, sizeof(View), nullptr, ATOM_NOTHING, 0);
    for (const char *m : {"boxnotify", "linenotify", "patchernotify"})
        class_addmethod(s_view, (method)view_note, m, ATOM_GIMME, 0);
    class_addattr(s_view, attr_offset_new("visible", gensym("char"), 0, (method)view_getvisible, nullptr,
                                          (long)offsetof(View, visible)));
    for (auto f : {std::make_pair("locked", offsetof(View, locked)), std::make_pair("presentation", offsetof(View, presentation))})
        class_addattr(s_view, attr_offset_new(f.first, gensym("char"), 0, nullptr, nullptr, (long)f.second));
    class_register(gensym("nobox"), s_view);

    s_box = class_new("ptestbox", (method)box_new, (method)box_free, sizeof(TestBox), nullptr, ATOM_GIMME, 0);
    class_setflags(s_box, CLASS_FLAG_BOX);
    jbox_initclass(s_box, 0);
    class_addmethod(s_box, (method)box_anything, "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), s_box);

    s_obj = class_new("ptestobj", (method)obj_new, nullptr, sizeof(TestObj), nullptr, ATOM_GIMME, 0);
    // This class lacks the box flag, so typed text puts it inside an object box, and the flag here
    // lets new text keep the same object.
    class_setflags(s_obj, CLASS_FLAG_RETYPEABLE);
    class_addmethod(s_obj, (method)obj_anything, "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), s_obj);
}

double getd(void *o, const char *name, long i)
{
    long ac = 0;
    atom *av = nullptr;
    double v = NAN;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == VEK_ERR_NONE && i < ac)
        v = atom_getfloat(av + i);
    sysmem_freeptr(av);
    return v;
}

} // namespace ptest

// The kernel starts as the editor's, then the classes are registered. Text
// is measured with JUCE's fonts, whose caches go at the end.
static ::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, ptest::register_classes);
// Statics of one source file are initialised in order, so this runs after the kernel environment
// is set up.
static ::testing::Environment *const s_juce = vektest::release_juce_at_end();
