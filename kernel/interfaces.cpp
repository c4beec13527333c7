/* The core callback interface: the installed implementation, the kernel's
 * defaults and one forwarder per operation.
 *
 * The pointer is written once by the application before the kernel starts;
 * until then (and in programs without the application layer) every
 * forwarder answers with the defaults below, so kernel code never finds
 * the interface missing. Forwarders read the pointer at each call. */
#include "kernel/internal.h"
#include "kernel/appinterfaces.h"

#include <atomic>

namespace {

// Carries kernel requests to the application layer through one replaceable object. A vekcore_*
// function asks core() for the object stored here, or for the built-in defaults while this is
// null, and makes the matching virtual call on it. A default method gives a neutral answer, hands
// the work to a kernel function or, for the package operations, looks in a second table,
// s_packages. That table is filled separately, so installing an implementation and filing package
// operations may happen in either order.
std::atomic<vekcore_interface *> s_core{nullptr};

// Never returns null, so callers use the result untested.
vekcore_interface *core()
{
    vekcore_interface *impl = s_core.load(std::memory_order_acquire);
    if (impl)
        return impl;
    // Built on the first call that finds nothing installed, once even when threads race here.
    // Being local, it also serves calls made from the constructors of other global objects,
    // whatever order those run in.
    static vekcore_default_interface defaults;
    return &defaults;
}

/* Formatted and cut like every posted line. */
void post_error_va(object *o, const char *format, va_list args)
{
    // A null format posts nothing. The list may be used up by the call, so callers only end theirs
    // afterwards.
    if (format)
        object_post_va(o, POST_KIND_ERROR, format, args);
}

} // namespace

/* ---- the defaults ---- */

long vekcore_default_interface::attribute_isstyleattr(object *) { return 0; }
long vekcore_default_interface::class_buildprototype(vekclass *) { return 0; }
_dictionary *vekcore_default_interface::class_cloneprototype(vekclass *) { return nullptr; }
long vekcore_default_interface::class_parameter_init(vekclass *c) { return interface_class_parameter_init(c); }
long vekcore_default_interface::dictionary_copyunique_defaults(_dictionary *, vekclass *) { return 0; }
object *vekcore_default_interface::event_getproject(object **patcher)
{
    // Clears the caller's variable as well as answering null, so no stale patcher is left in it.
    // The argument itself may be null when the caller doesn't want the patcher.
    if (patcher)
        *patcher = nullptr;
    return nullptr;
}
// Here 0 would not be a neutral answer, as a nonzero result reports the failure. The output
// arguments are left as they were, so a caller must test the result before reading them.
short vekcore_default_interface::event_locatefile_collectiveload(char *, short *, unsigned int *, const unsigned int *,
                                                                 short)
{
    return 1; /* not found: no collective is being loaded */
}
short vekcore_default_interface::external_load(char *name, short path, symbol *classname)
{
    // The :: picks the kernel's free function. Without it the name would find this method and the
    // call would recurse without end; the same holds for isnewex, loader_setdisablesetoldreadatom,
    // primload, single_check and textpreferences_default.
    return ::external_load(name, path, classname);
}
void vekcore_default_interface::filepreferences_update() {}
long vekcore_default_interface::isnewex(object *box) { return ::isnewex(box); }
object *vekcore_default_interface::jbox_get_object(object *) { return nullptr; }
void vekcore_default_interface::loadbang_clearqueue() {}
void vekcore_default_interface::loadbang_dequeue() {}
long vekcore_default_interface::loader_setdisablesetoldreadatom(long disable)
{
    return ::loader_setdisablesetoldreadatom(disable);
}
void vekcore_default_interface::loader_setpath(unsigned int, short) {}
long vekcore_default_interface::vek_unlockoverdrive(void *, long) { return 0; }
void vekcore_default_interface::object_consolepurge(object *) {}
long vekcore_default_interface::object_parameter_alloc(object *o) { return interface_object_parameter_alloc(o); }
void vekcore_default_interface::object_poststring(object *o, long kind, long flags, char *text)
{
    post_default_output(o, kind, flags, text);
}
void *vekcore_default_interface::object_refpage_get_class_info_fromclassname(symbol *) { return nullptr; }
void *vekcore_default_interface::object_reveal(object *, long) { return nullptr; }
void vekcore_default_interface::ouchstring(const char *format, va_list args) { post_error_va(nullptr, format, args); }
void vekcore_default_interface::object_error_obtrusive(object *o, const char *format, va_list args)
{
    post_error_va(o, format, args);
}
namespace {
// Starts with every slot null, so the package methods give their plain answers until a table is
// filed.
vekcore_packages_ops s_packages = {};
}
// Replaces the whole table rather than merging into it. If all six slots were set, filing a table
// that holds just path_build keeps that one operation and puts the other five back to their
// defaults.
void vekcore_set_packages_ops(const vekcore_packages_ops *ops) { s_packages = ops ? *ops : vekcore_packages_ops{}; }
short vekcore_default_interface::packages_getpackagepath_caseinsensitive(const char *name)
{
    // Each slot is tested on its own because a table may be filed in part.
    return s_packages.getpackagepath_caseinsensitive ? s_packages.getpackagepath_caseinsensitive(name) : 0;
}
void *vekcore_default_interface::packages_getsearchpaths()
{
    return s_packages.getsearchpaths ? s_packages.getsearchpaths() : nullptr;
}
void vekcore_default_interface::packages_path_build()
{
    if (s_packages.path_build)
        s_packages.path_build();
}
void vekcore_default_interface::packages_resume_startup()
{
    if (s_packages.resume_startup)
        s_packages.resume_startup();
}
long vekcore_default_interface::packages_suspend_startup()
{
    return s_packages.suspend_startup ? s_packages.suspend_startup() : 0;
}
void vekcore_default_interface::packages_handlesupportfolder(short path)
{
    if (s_packages.handlesupportfolder)
        s_packages.handlesupportfolder(path);
}
void vekcore_default_interface::parameter_free() {}
void vekcore_default_interface::parameter_map_global_midievent(_midi_eventnotification *) {}
object *vekcore_default_interface::primload(char *name, short path) { return (object *)::primload(name, path); }
long vekcore_default_interface::single_check() { return ::single_check(); }
long vekcore_default_interface::textpreferences_default(short path) { return ::textpreferences_default(path); }
void vekcore_default_interface::wiretap_redraw() {}
void vekcore_default_interface::vekwindow_showoutput(object *) {}
// Since this answers null and popup_show and popup_free do nothing, the sequence new, show, free
// runs through without effect.
void *vekcore_default_interface::popup_new() { return nullptr; }
void vekcore_default_interface::popup_free(void *) {}
void vekcore_default_interface::popup_show(void *, object *, const char *) {}
void vekcore_default_interface::vekwindowcontroller_showstandalone() {}
void vekcore_default_interface::vekwindowcontroller_showstandalone_frominterface() {}
long vekcore_default_interface::class_attr_dynamiccolor_init(vekclass *, symbol *, t_dynamiccolor_flags) { return 0; }
void vekcore_default_interface::object_dynamiccolor_postprocess(object *, _dictionary *) {}

/* ---- installer and forwarders ---- */

extern "C" {

// The release store pairs with the acquire load in core(): a thread that sees the pointer also
// sees what was written to the object before this call. Finish setting the object up first, as
// calls may reach it at once.
void vekcore_set_interface(vekcore_interface *impl) { s_core.store(impl, std::memory_order_release); }
// Operations without a forwarder below, such as primload and loadbang_dequeue, can be called on
// the object this returns. A caller that keeps the pointer won't notice a later installation.
vekcore_interface *vekcore_get_interface(void) { return core(); }

// The forwarders add no checks: arguments, null included, reach the implementation as given.
long vekcore_attribute_isstyleattr(object *attribute) { return core()->attribute_isstyleattr(attribute); }
long vekcore_class_buildprototype(vekclass *c) { return core()->class_buildprototype(c); }
_dictionary *vekcore_class_cloneprototype(vekclass *c) { return core()->class_cloneprototype(c); }
long vekcore_class_parameter_init(vekclass *c) { return core()->class_parameter_init(c); }
long vekcore_dictionary_copyunique_defaults(_dictionary *d, vekclass *c)
{
    return core()->dictionary_copyunique_defaults(d, c);
}
object *vekcore_event_getproject(object **patcher) { return core()->event_getproject(patcher); }
short vekcore_external_load(char *name, short path, symbol *classname)
{
    return core()->external_load(name, path, classname);
}
long vekcore_isnewex(object *box) { return core()->isnewex(box); }
object *vekcore_jbox_get_object(object *box) { return core()->jbox_get_object(box); }
void vekcore_loader_setpath(unsigned int type, short path) { core()->loader_setpath(type, path); }
long vekcore_vek_unlockoverdrive(void *state, long flag) { return core()->vek_unlockoverdrive(state, flag); }
void vekcore_object_consolepurge(object *o) { core()->object_consolepurge(o); }
long vekcore_object_parameter_alloc(object *o) { return core()->object_parameter_alloc(o); }
void vekcore_object_poststring(object *o, long kind, long flags, char *text)
{
    core()->object_poststring(o, kind, flags, text);
}
void *vekcore_object_refpage_get_class_info_fromclassname(symbol *classname)
{
    return core()->object_refpage_get_class_info_fromclassname(classname);
}
void *vekcore_object_reveal(object *o, long flag) { return core()->object_reveal(o, flag); }

void vekcore_ouchstring(const char *format, ...)
{
    // A "..." can't be passed on to another function, so the arguments are gathered in a va_list,
    // the form the virtual method takes. The va_end belongs here, in the function that called
    // va_start, and not in the implementation.
    va_list args;
    va_start(args, format);
    core()->ouchstring(format, args);
    va_end(args);
}

void vekcore_object_error_obtrusive(object *o, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    core()->object_error_obtrusive(o, format, args);
    va_end(args);
}

void vekcore_packages_resume_startup(void) { core()->packages_resume_startup(); }
void vekcore_packages_handlesupportfolder(short path) { core()->packages_handlesupportfolder(path); }
void vekcore_parameter_free(void) { core()->parameter_free(); }
void vekcore_parameter_map_global_midievent(_midi_eventnotification *event)
{
    core()->parameter_map_global_midievent(event);
}
void vekcore_wiretap_redraw(void) { core()->wiretap_redraw(); }
void vekcore_vekwindow_showoutput(object *o) { core()->vekwindow_showoutput(o); }
void *vekcore_popup_new(void) { return core()->popup_new(); }
void vekcore_popup_free(void *popup) { core()->popup_free(popup); }
void vekcore_popup_show(void *popup, object *owner, const char *text) { core()->popup_show(popup, owner, text); }
void vekcore_vekwindowcontroller_showstandalone(void) { core()->vekwindowcontroller_showstandalone(); }
long vekcore_class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags)
{
    return core()->class_attr_dynamiccolor_init(c, attribute, flags);
}
void vekcore_object_dynamiccolor_postprocess(object *o, _dictionary *d)
{
    core()->object_dynamiccolor_postprocess(o, d);
}

} // extern "C"
