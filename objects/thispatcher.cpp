/* thispatcher: every message it gets goes to the patcher that holds it,
 * on the main thread; the patcher's answers leave through the outlets of
 * the box whose message is running.
 *
 * The box being dispatched is kept per thread and restored after each
 * dispatch, so nested dispatches through several boxes answer through the
 * innermost one. Messages that replace or close the patcher never run
 * within the sender's call. */
#include "objects/builtins.h"
#include "objects/common.h"

namespace {

using namespace vekobj;

struct t_thispatcher {
    object ob;
    void *patcher;
    outlet *infoout;
    outlet *pathout;
    char savewindow;
};

vekclass *s_thispatcher_class;
thread_local t_thispatcher *t_dispatching;


void thispatcher_dispatch(t_thispatcher *x, symbol *s, long argc, atom *argv)
{
    if (!x->patcher || !object_valid(x->patcher))
        return;
    t_thispatcher *previous = t_dispatching;
    t_dispatching = x;
    typedmess(x->patcher, s == VEK_SYM("bgcolor") ? VEK_SYM("locked_bgcolor") : s, argc, argv);
    t_dispatching = previous;
}

void thispatcher_anything(t_thispatcher *x, symbol *s, long argc, atom *argv)
{
    bool later = s == VEK_SYM("replace") || s == VEK_SYM("patcher") || s == VEK_SYM("wclose") ||
                 (s == VEK_SYM("window") && VEK_SYM("#Q")->thing != x);
    if (later)
        defer_low(x, (method)thispatcher_dispatch, s, argc, argv);
    else
        defer_medium(x, (method)thispatcher_dispatch, s, argc, argv);
}

/* A tab of the tab host: the top-level patcher for a patcher shown as a
 * tab, else the parent patcher (or the patcher itself). */
void thispatcher_setactivetab(t_thispatcher *x, symbol *, long argc, atom *argv)
{
    if (!x->patcher || argc < 1)
        return;
    void *host = nullptr;
    if (object_attr_getlong(x->patcher, VEK_SYM("showontab")) == 2)
        host = object_top_patcher(x->patcher);
    else
        host = object_attr_getobj(x->patcher, VEK_SYM("parentpatcher"));
    if (!host)
        host = x->patcher;
    void *tab = nullptr;
    if (argv[0].a_type == ATOM_LONG)
        tab = object_method(host, VEK_SYM("gettabpatcherbyindex"), (void *)(t_ptr_int)argv[0].a_w.w_long);
    else if (argv[0].a_type == ATOM_SYM)
        tab = object_method(host, VEK_SYM("gettabpatcherbyname"), argv[0].a_w.w_sym);
    if (!tab || !object_valid(tab))
        return;
    if (void *view = object_attr_getobj(tab, VEK_SYM("firstview")))
        object_method(view, VEK_SYM("showtab"));
}

void thispatcher_savewindow(t_thispatcher *x, t_atom_long on)
{
    x->savewindow = on != 0;
}

void thispatcher_end(t_thispatcher *x)
{
    if (VEK_SYM("#Q")->thing == x)
        VEK_SYM("#Q")->thing = nullptr;
}

void thispatcher_save(t_thispatcher *x, binbuf *b)
{
    binbuf_vinsert(b, "ss", VEK_SYM("#N"), VEK_SYM("thispatcher"));
    if (x->savewindow && x->patcher) {
        object_method(x->patcher, VEK_SYM("savewindow"), b, VEK_SYM("#Q"));
        binbuf_vinsert(b, "ssl", VEK_SYM("#Q"), VEK_SYM("savewindow"), 1);
    }
    binbuf_vinsert(b, "ss", VEK_SYM("#Q"), VEK_SYM("end"));
}

void thispatcher_assist(t_thispatcher *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, " Messages (write,dispose,etc.) to Send to Patcher");
    else
        assist(text, "%s", index == 0 ? " Output From window info Messages" : " Pathname If patcher Is a File");
}

void *thispatcher_new()
{
    t_thispatcher *x = (t_thispatcher *)object_alloc(s_thispatcher_class);
    if (!x)
        return nullptr;
    x->patcher = VEK_SYM("#P")->thing;
    x->pathout = outlet_new(x, nullptr);
    x->infoout = outlet_new(x, nullptr);
    VEK_SYM("#Q")->thing = x;
    return x;
}

/* A box freed while "#Q" still names it must not be reached through it. */
void thispatcher_free(t_thispatcher *x)
{
    thispatcher_end(x);
}

} // namespace

VEK_BEGIN_C

void thispatcher_initclass(void)
{
    if (s_thispatcher_class)
        return;
    vekclass *c = class_new("thispatcher", (method)thispatcher_new, (method)thispatcher_free, sizeof(t_thispatcher),
                            nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)thispatcher_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)thispatcher_setactivetab, "setactivetab", ATOM_GIMME, 0);
    class_addmethod(c, (method)thispatcher_savewindow, "savewindow", ATOM_LONG, 0);
    class_addmethod(c, (method)thispatcher_end, "end", 0);
    class_addmethod(c, (method)thispatcher_save, "save", ATOM_CANT, 0);
    class_addmethod(c, (method)thispatcher_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_thispatcher_class = c;
}

outlet *thispatcher_getoutlet1(void)
{
    return t_dispatching ? t_dispatching->infoout : nullptr;
}

outlet *thispatcher_getoutlet2(void)
{
    return t_dispatching ? t_dispatching->pathout : nullptr;
}

VEK_END_C
