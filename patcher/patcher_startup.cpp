/* Start-up of the patcher layer: the three steps the application calls at
 * fixed points (early, main, internal classes), vek_patcher_start that
 * runs them in a program without the application's steps, the step that
 * files the layer's class-registration hooks (vek_patcher_register, before
 * the kernel makes its new-object receiver "#N"), and the patcher-facing
 * queries the kernel asks of this layer. Each step runs once however often
 * it is called. */
#include "patcher/jboxgroup.h"
#include "kernel/extensions.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_registrations.h"
#include "kernel/files/loader.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/headless_core.h"
#include "patcher/jnewobj.h"
#include "patcher/jpatcher_files.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"
#include "patcher/wiretap.h"
#include "patcher/vekpatcher.h"
#include "kernel/once.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <typeinfo>

void jpatcher_eachtoplevel(long (*fn)(void *patcher, void *arg), void *arg);

namespace {

/* Runs one start-up call between the kernel's trace lines. */
void traced(const char *name, void (*fn)(void))
{
    if (!fn)
        return;
    veklogger_log(nullptr, VEKLOG_TRACE, "-> %s(%s)", name, "");
    auto start = std::chrono::steady_clock::now();
    fn();
    std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    veklogger_log(nullptr, VEKLOG_TRACE, "<- %s(%s): %0.3f\n", name, "", ms.count());
}

/* Box classes registered at their first use, each between its trace lines
 * then: the first two rows are filed by the internals step, the others by the
 * editor step. */
void jstdbox_traced() { traced("jstdbox_initclass", jstdbox_initclass); }
void jinlet_traced() { traced("jinlet_initclass", jinlet_initclass); }
void joutlet_traced() { traced("joutlet_initclass", joutlet_initclass); }

/* The placeholder box of missing classes is the patcher layer's: it
 * registers its "juibogus" before the kernel's would. */
void juibogus_traced()
{
    traced("juibogus_initclass", juibogus_initclass);
    traced("jbogus_initclass", jbogus_initclass);
}

const t_class_deferred s_rows[] = {{"nobox", "stdbox", jstdbox_traced},
                                   {"box", "juibogus", juibogus_traced},
                                   {"box", "inlet", jinlet_traced},
                                   {"box", "outlet", joutlet_traced}};
const long kInternalsRows = 2;

/* ---- legacy creators of "#N" ---- */

void *vpatcher_new(void *, long left, long top, long right, long bottom)
{
    symbol *po = VEK_SYM("#PO");
    if (patcher_is(po->thing)) {
        void *p = po->thing;
        po->thing = nullptr;
        return p;
    }
    atom av[6];
    atom_setfloat(av, (float)left);
    atom_setfloat(av + 1, (float)top);
    atom_setfloat(av + 2, (float)(right - left));
    atom_setfloat(av + 3, (float)(bottom - top));
    atom_setlong(av + 4, 1);
    atom_setlong(av + 5, 0);
    return object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 6, av);
}

void *qpicture_new(void *, symbol *, long, atom *) { return object_new_typed(VEK_SYM("nobox"), VEK_SYM("picture"), 0, nullptr); }

void *vtable_new(void *x, symbol *, long argc, atom *argv) { return typedmess(x, VEK_SYM("table"), argc, argv); }

/* ---- kernel hooks ---- */

long hook_ispatcher(void *o) { return patcher_is(o) ? 1 : 0; }

void *hook_subpatcher(void *o, long *index, void *arg)
{
    if (!object_valid(o) || !index)
        return nullptr;
    if (jbox_is(o) && ((_jbox *)o)->b_object && (void *)((_jbox *)o)->b_object != o)
        o = ((_jbox *)o)->b_object;
    method m = zgetfn(o, VEK_SYM("subpatcher"));
    if (!m || jbox_is(o))
        return nullptr;
    void *sub = ((void *(*)(void *, long, void *))m)(o, *index, arg);
    (*index)++;
    return sub;
}

_jpatcher *patcher_holding(void *o)
{
    if (patcher_is(o))
        return (_jpatcher *)o;
    if (jbox_is(o))
        return ((_jbox *)o)->b_patcher;
    void *p = nullptr;
    if (object_valid(o) && object_obex_lookup(o, VEK_SYM("#P"), &p) == VEK_ERR_NONE && patcher_is(p))
        return (_jpatcher *)p;
    return nullptr;
}

void *hook_toppatcher(void *o) { return jpatcher_get_toppatcher(patcher_holding(o)); }

void hook_eachdo(long (*fn)(void *patcher, void *arg), void *arg) { jpatcher_eachtoplevel(fn, arg); }

void hook_getftime(void *o, double *time)
{
    *time = 0;
    if (void *s = scheduler_fromobject(o))
        scheduler_gettime(s, time);
}

void *hook_getnamedbox(void *patcher, symbol *name)
{
    return patcher_is(patcher) ? jpatcher_getnamedbox((_jpatcher *)patcher, name) : nullptr;
}

void hook_error_obtrusive(void *patcher, void *object, const char *text, const char *linktext, const char *hyperlink,
                          symbol *dontshowid)
{
    jpatcher_error_obtrusive((_jpatcher *)patcher, object, text, linktext, hyperlink, dontshowid);
}

/* The patcher of a box an object was made for, which its "#P" answers. */
void *hook_boxpatcher(void *box) { return jbox_is(box) ? jbox_get_patcher((_jbox *)box) : nullptr; }

void install_hooks()
{
    vek_patcher_hooks hooks = {hook_ispatcher,   hook_subpatcher,   hook_toppatcher,
                               hook_eachdo,      hook_getftime,     hook_getnamedbox,
                               jpatcher_loadbang_parameter, hook_error_obtrusive, hook_boxpatcher};
    vek_set_patcher_hooks(&hooks);
}

} // namespace

/* The patcher layer's classes in a program that has no application
 * start-up of its own: the headless core interface where none is set. */
void vek_patcher_start(void)
{
    vekcore_interface *current = vekcore_get_interface();
    if (current && typeid(*current) == typeid(vekcore_default_interface)) {
        static vekpatcher_headless_core core;
        vekcore_set_interface(&core);
    }
    vek_patcher_early_init();
    vek_patcher_init();
    vek_patcher_internals_init();
    vek_patcher_editor_init();
}

void vek_patcher_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    completion_register();
    oldtext_register();
    snapshot_register();
    legacy_creators_register();
    class_extend(&vek_qnew_extensions, "patcher: qnew_register_vekpatcher", qnew_register_vekpatcher);
    patchline_route_register();
    jclipboard_register();
    tabs_register();
}

object *vekpatcher_headless_core::jbox_get_object(object *box)
{
    return jbox_is(box) ? (object *)jbox_getobject((_jbox *)box) : nullptr;
}

long vekpatcher_headless_core::class_buildprototype(vekclass *c) { return ::class_buildprototype(c); }
_dictionary *vekpatcher_headless_core::class_cloneprototype(vekclass *c) { return ::class_cloneprototype(c); }
long vekpatcher_headless_core::dictionary_copyunique_defaults(_dictionary *d, vekclass *c)
{
    return ::dictionary_copyunique_defaults(d, c);
}

long vekpatcher_headless_core::attribute_isstyleattr(object *attribute)
{
    return interface_attribute_isstyleattr(attribute);
}

long vekpatcher_headless_core::class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags)
{
    return (long)interface_class_attr_dynamiccolor_init(c, attribute, flags);
}

void vekpatcher_headless_core::wiretap_redraw() { ::wiretap_redraw(); }

void vekpatcher_headless_core::object_dynamiccolor_postprocess(object *o, _dictionary *d)
{
    interface_object_dynamiccolor_postprocess(o, d);
}

VEK_BEGIN_C

void qnew_register_vekpatcher(vekclass *c)
{
    /* "anything" is the kernel's own: it forwards to the loader's newload */
    class_addmethod(c, (method)vpatcher_new, "vpatcher", ATOM_LONG, ATOM_LONG, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)qpicture_new, "picture", ATOM_GIMME, 0);
    class_addmethod(c, (method)vtable_new, "vtable", ATOM_GIMME, 0);
}

void vek_patcher_early_init(void)
{
    vek_once([] {
        if (interface_vek_safemode_get())
            veklogger_log(nullptr, VEKLOG_INFO, "Vek: safemode enabled");
    });
}

void vek_patcher_init(void)
{
    vek_once([] {
        if (interface_style_installed())
            traced("style_initclass", interface_style_initclass);
        traced("jpatcher_initclass", jpatcher_initclass);
        traced("jpatchercontroller_initclass", jpatchercontroller_initclass);
        traced("jboxgroup_initclass", jboxgroup_initclass);
        traced("wiretap_initclass", wiretap_initclass);
        traced("vek_set_patcher_hooks", install_hooks);
    });
}

void vek_patcher_internals_init(void)
{
    vek_once([] {
        class_defer(s_rows, kInternalsRows); /* the standard-box wrapper and the placeholder */
        if (interface_style_installed()) {
            traced("jcolor_initclass", interface_jcolor_initclass);
            traced("jcolorlistener_initclass", interface_jcolorlistener_initclass);
        }
        traced("loadbang_initclass", loadbang_initclass);
        traced("pvar_initclass", pvar_initclass);
        traced("thispatcher_initclass", interface_thispatcher_initclass);
    });
}

void vek_patcher_editor_init(void)
{
    vek_once([] {
        traced("textfield_initclass", textfield_initclass);
        traced("jnewobj_initclass", jnewobj_initclass);
        class_defer(s_rows + kInternalsRows, (long)(sizeof s_rows / sizeof s_rows[0]) - kInternalsRows);
        jpatcher_registerfileformats();
    });
}

const t_class_deferred *vek_patcher_rows(long *count)
{
    if (count)
        *count = (long)(sizeof s_rows / sizeof s_rows[0]);
    return s_rows;
}

VEK_END_C
