// The fixtures of viewfixtures.h.
#include "patcher/tests/viewfixtures.h"

#include <cstddef>
#include <mutex>
#include <sstream>

namespace mtest {
namespace {

// Registers test classes with the object system and wraps them in helpers for patcher tests.
// setup_classes must run before an object is allocated, because the class pointers start out null;
// setup, add_view and MadeViews call it themselves. Views come from add_view or, while a MadeViews
// exists, from made_new; both go through init_view, which links the view to its patcher. Messages
// the view then gets are noted as text in its log, which tests read through log_of.
vekclass *s_view, *s_made, *s_obj;
// Null unless a MadeViews exists; made_new adds to it and the MadeViews destructor frees what it
// lists.
std::vector<LogView *> *s_madeviews;

void note(LogView *v, const std::string &text)
{
    if (v->log)
        v->log->push_back(text);
}

// Puts a space before each atom, so the result can follow a selector directly: atoms 10 and 20
// give " 10 20", and no atoms give an empty string.
std::string text_of(long argc, const atom *argv)
{
    std::string out;
    for (long i = 0; i < argc; i++) {
        char buf[256];
        atom_string(argv + i, buf, sizeof buf);
        out += std::string(" ") + buf;
    }
    return out;
}

void view_any(LogView *v, symbol *s, long argc, atom *argv) { note(v, s->name + text_of(argc, argv)); }
void view_patchernotify(LogView *v, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 ? atom_getsym(argv) : nullptr;
    // gensym returns the same symbol for equal text, so comparing pointers is enough. Clearing
    // patcher keeps view_free from touching one that is gone.
    if (name == gensym("free"))
        v->patcher = nullptr; // the patcher forgets its views as it goes
    note(v, std::string("patchernotify ") + (name ? name->name : ""));
}
void view_wclose(LogView *v) { note(v, "wclose"); }
void view_move(LogView *v) { note(v, "moveifoffdisplay"); }
// Bound to both "fullscreen" and "topmost", so either one logs as "fullscreen n". The 7 is just a
// fixed non-null answer and must not be dereferenced.
void *view_fullscreen(LogView *v, void *, long n)
{
    note(v, "fullscreen " + std::to_string(n));
    return (void *)7;
}
void view_savewindow(LogView *v, void *, void *) { note(v, "savewindow"); }
void *view_holder(LogView *v) { return v->holder; }
void *view_frame(LogView *v) { return v->frame; }
void *view_root(LogView *v) { return v->root; }
// Answers the view itself; when that answer comes back through "fadetinge", view_fade logs "self".
void *view_tinge(LogView *v, long count, atom *, long drag)
{
    note(v, "tinge " + std::to_string(count) + " " + std::to_string(drag));
    return v;
}
void view_fade(LogView *v, void *answer) { note(v, answer == v ? "fadetinge self" : "fadetinge other"); }
void view_progress(LogView *v, double f) { note(v, "setprogress " + std::to_string((int)(f * 100))); }
void view_progresscolor(LogView *v, _jrgba *c) { note(v, "setprogresscolor " + std::to_string((int)(c->red * 10))); }
t_vek_err view_getsaverect(LogView *, _rect *r)
{
    *r = {1, 2, 3, 4};
    return VEK_ERR_NONE;
}

// Getter of "selectedboxes": builds one symbol atom per entry. An empty or null selection sets the
// count to 0 and leaves *av as it was.
t_vek_err get_selected(LogView *v, void *, long *ac, atom **av)
{
    long n = v->selected ? (long)v->selected->size() : 0;
    if (n == 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    char alloc = 0;
    atom_alloc_array(n, ac, av, &alloc);
    for (long i = 0; i < n; i++)
        atom_setsym(*av + i, (*v->selected)[i]);
    *ac = n;
    return VEK_ERR_NONE;
}

// Unlinks before deleting the log, so a message sent during the unlink can still be noted. The
// unlink is skipped when "free" has cleared the patcher or patcher_is rejects it.
void view_free(LogView *v)
{
    if (v->patcher && patcher_is(v->patcher))
        jpatcher_unlinkview(v->patcher, v);
    delete v->log;
    delete v->selected;
}

void setup_view_class(vekclass *c)
{
    class_addmethod(c, (method)view_any, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)view_patchernotify, "patchernotify", ATOM_GIMME, 0);
    class_addmethod(c, (method)view_any, "boxnotify", ATOM_GIMME, 0);
    class_addmethod(c, (method)view_wclose, "wclose", 0);
    class_addmethod(c, (method)view_move, "moveifoffdisplay", 0);
    class_addmethod(c, (method)view_fullscreen, "fullscreen", ATOM_CANT, 0);
    class_addmethod(c, (method)view_fullscreen, "topmost", ATOM_CANT, 0);
    class_addmethod(c, (method)view_savewindow, "savewindow", ATOM_CANT, 0);
    class_addmethod(c, (method)view_holder, "getholder", ATOM_CANT, 0);
    class_addmethod(c, (method)view_frame, "getframecomponent_nosearch", ATOM_CANT, 0);
    class_addmethod(c, (method)view_root, "rootpatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)view_tinge, "tinge", ATOM_CANT, 0);
    class_addmethod(c, (method)view_fade, "fadetinge", ATOM_CANT, 0);
    class_addmethod(c, (method)view_progress, "setprogress", ATOM_CANT, 0);
    class_addmethod(c, (method)view_progresscolor, "setprogresscolor", ATOM_CANT, 0);
    class_addmethod(c, (method)view_getsaverect, "getsaverect", ATOM_CANT, 0);
    struct field {
        const char *name, *type;
        size_t offset;
    };
    // These attributes reach the struct directly at a byte offset, so the type named here must
    // match the member's width; change both together.
    for (const field &f : {field{"visible", "char", offsetof(LogView, visible)},
                           field{"locked", "char", offsetof(LogView, locked)},
                           field{"presentation", "char", offsetof(LogView, presentation)},
                           field{"viewownswindow", "long", offsetof(LogView, viewownswindow)},
                           field{"inhibitosboundsconstraints", "long", offsetof(LogView, inhibit)},
                           field{"owner", "object", offsetof(LogView, owner)}})
        class_addattr(c, attr_offset_new(f.name, gensym(f.type), 0, nullptr, nullptr, (long)f.offset));
    class_addattr(c, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(LogView, zoomfactor)));
    class_addattr(c, attr_offset_array_new("rect", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                           (long)offsetof(LogView, rect)));
    // Has no offset: get_selected computes the value, and there is no setter.
    class_addattr(c, attribute_new("selectedboxes", gensym("atom"), 0, (method)get_selected, nullptr));
}

// Links last, once log, patcher and visible are set, so anything the patcher sends while linking
// meets a usable view.
LogView *init_view(LogView *v, _jpatcher *p, bool visible)
{
    v->log = new std::vector<std::string>;
    v->selected = new std::vector<symbol *>;
    v->patcher = p;
    v->visible = visible;
    jpatcher_linkview(p, v);
    return v;
}

// The first atom is the patcher, an optional second the owner. If patcher_is rejects the first,
// this returns null before allocating.
void *made_new(symbol *, long argc, atom *argv)
{
    _jpatcher *p = argc > 0 ? (_jpatcher *)atom_getobj(argv) : nullptr;
    if (!patcher_is(p))
        return nullptr;
    LogView *v = init_view((LogView *)object_alloc(s_made), p, true);
    v->viewownswindow = 1;
    if (argc > 1)
        v->owner = (object *)atom_getobj(argv + 1);
    if (s_madeviews)
        s_madeviews->push_back(v);
    return v;
}

void *obj_new(symbol *, long, atom *) { return object_alloc(s_obj); }
void *obj_forbid(MObj *x) { return (void *)(t_ptr_int)x->refuse; }
void obj_cancel(MObj *x) { x->canceled++; }
// Stores 1 for on and 2 for off, so an "enable 0" can be told from a field still at zero.
void obj_enable(MObj *x, long n) { x->enabled = n ? 1 : 2; }
void obj_edit(MObj *x) { x->edited++; }
void obj_pupdate(MObj *x, void *arg, void *)
{
    x->pupdates++;
    x->pupdatearg = arg;
    x->pathduring = path_getdefault();
}

void setup_classes()
{
    static std::once_flag once;
    // Creates the classes once per process, however many tests call in. s_made stays unregistered
    // here; the MadeViews constructor registers it under "nobox".
    std::call_once(once, [] {
        s_view = class_new("mtestview", nullptr, (method)view_free, sizeof(LogView), nullptr, ATOM_NOTHING, 0);
        setup_view_class(s_view);
        class_register(gensym("nobox"), s_view);
        s_made = class_new("patcherview", (method)made_new, (method)view_free, sizeof(LogView), nullptr, ATOM_GIMME, 0);
        setup_view_class(s_made);
        s_obj = class_new("mobj", (method)obj_new, nullptr, sizeof(MObj), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_obj, (method)obj_forbid, "forbidclose", ATOM_CANT, 0);
        class_addmethod(s_obj, (method)obj_cancel, "close_canceled", ATOM_CANT, 0);
        class_addmethod(s_obj, (method)obj_enable, "enable", ATOM_LONG, 0);
        class_addmethod(s_obj, (method)obj_edit, "editobject", ATOM_CANT, 0);
        class_addmethod(s_obj, (method)obj_pupdate, "pupdate", ATOM_CANT, 0);
        class_register(gensym("box"), s_obj);
    });
}

} // namespace

void setup()
{
    dtest::setup();
    setup_classes();
}

LogView *add_view(_jpatcher *p, bool visible)
{
    setup_classes();
    return init_view((LogView *)object_alloc(s_view), p, visible);
}

void drop_view(LogView *v) { object_free(v); }
std::vector<std::string> &log_of(LogView *v) { return *v->log; }

// Keep to one at a time, since the list it fills is a single global.
MadeViews::MadeViews()
{
    setup_classes();
    s_madeviews = new std::vector<LogView *>;
    class_register(gensym("nobox"), s_made);
}

MadeViews::~MadeViews()
{
    // Unregistered first, so the registry stops offering the class before its views go. Tests must
    // not free a listed view themselves: view_free does not take it off the list, and this loop
    // would free it again.
    class_unregister(gensym("nobox"), s_made);
    for (LogView *v : *s_madeviews)
        object_free(v);
    delete s_madeviews;
    s_madeviews = nullptr;
}

std::vector<LogView *> &MadeViews::all() { return *s_madeviews; }

MObj *obj_of(_jbox *b) { return (MObj *)jbox_getobject(b); }

std::vector<atom> atoms(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

std::vector<std::string> order(_jpatcher *p)
{
    std::vector<std::string> out;
    for (long i = 0, n = (long)linklist_getsize(p->p_boxes); i < n; i++)
        out.push_back(jbox_id((_jbox *)linklist_getindex(p->p_boxes, i))->name);
    return out;
}

void run_queue()
{
    // Several passes, so work that one pass queues can run in a later one.
    for (int i = 0; i < 8; i++)
        sched_pump_queue();
}

} // namespace mtest
