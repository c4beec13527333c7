/* The class "param_object": its record's defaults, its attribute set in
 * declaration order with the inspector face of each attribute, its
 * methods, and the lookups of the owner's parameter, "valueof" attribute
 * and host device.
 *
 * The parameter lives beside its owner: attached to it and to the owner's
 * patcher, it hears their "free" and forgets them, so a parameter never
 * reaches a freed owner or patcher. */
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramvalue.h"
#include "parameters/core/paramnames.h"
#include "parameters/global/paramglobal.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

using namespace vekparam;

vekclass *param_object_class = nullptr;

namespace {

/* ---- attributes ---- */

struct attrdecl {
    const char *name;
    const char *type;
    long flags;
    method get;       /* null: the standard accessor of the field */
    method set;
    long offset;      /* -1: the accessors keep the data elsewhere */
};

#define FIELD(f) (long)offsetof(t_param_object, f)
#define OWN(n) (method) param_object_parameter_##n##_get, (method)param_object_parameter_##n##_set
#define OWNSET(n) nullptr, (method)param_object_parameter_##n##_set
#define INT32 (method) int32_get, (method)int32_set
#define VALUEOF (method) valueof_forward_get, (method)valueof_forward_set

/* Flags: 0x100 | 0x200 hide an attribute from users; messages are closed
 * by 0x1 and 0x2, so the hidden index takes those too. */
const attrdecl kAttrs[] = {
    {"parameter_order", "long", 0, OWNSET(order), FIELD(parameter_order)},
    {"parameter_index", "long", 0x300 | ATTR_GET_OPAQUE | ATTR_SET_OPAQUE, nullptr, nullptr, FIELD(parameter_index)},
    {"parameter_linknames", "char", 0, nullptr, nullptr, FIELD(parameter_linknames)},
    {"parameter_longname", "symbol", 0, OWNSET(longname), FIELD(parameter_longname)},
    {"parameter_scriptname", "symbol", 0, VALUEOF, -1},
    {"parameter_shortname", "symbol", 0, OWNSET(shortname), FIELD(parameter_shortname)},
    {"parameter_type", "int32", 0, (method)int32_get, (method)param_object_parameter_type_set, FIELD(parameter_type)},
    {"parameter_mmin", "float64", 0, OWN(mmin), FIELD(parameter_mmin)},
    {"parameter_mmax", "float64", 0, OWN(mmax), FIELD(parameter_mmax)},
    {"parameter_vekval", "atom", 0, OWN(vekval), -1},
    {"parameter_enum", "atom", 0, OWN(enum), -1},
    {"parameter_enum_icons", "atom", 0, OWN(enum_icons), -1},
    {"parameter_range", "atom", 0, OWN(range), -1},
    {"parameter_lmin", "float64", 0, nullptr, nullptr, FIELD(parameter_lmin)},
    {"parameter_lmax", "float64", 0, nullptr, nullptr, FIELD(parameter_lmax)},
    {"parameter_tarnval", "float64", 0, OWN(tarnval), FIELD(tarnval)},
    {"parameter_modmode", "int32", 0, OWN(modmode), FIELD(parameter_modmode)},
    {"parameter_modmin", "float64", 0, OWNSET(modmin), FIELD(parameter_modmin)},
    {"parameter_modmax", "float64", 0, OWNSET(modmax), FIELD(parameter_modmax)},
    {"parameter_modrange", "atom", 0, OWN(modrange), -1},
    {"parameter_initial_enable", "char", 0, OWNSET(initial_enable), FIELD(parameter_initial_enable)},
    {"parameter_initial", "atom", 0, OWN(initial), -1},
    {"parameter_initial_editable", "char", 0, VALUEOF, -1},
    {"parameter_unitstyle", "int32", 0, (method)int32_get, (method)param_object_parameter_unitstyle_set,
     FIELD(parameter_unitstyle)},
    {"parameter_exponent", "float64", 0, nullptr, nullptr, FIELD(parameter_exponent)},
    {"parameter_steps", "long", 0, OWNSET(steps), FIELD(parameter_steps)},
    {"parameter_speedlim", "float64", 0, nullptr, nullptr, FIELD(parameter_speedlim)},
    {"parameter_defer", "char", 0, nullptr, nullptr, FIELD(parameter_defer)},
    {"parameter_units", "symbol", 0, OWNSET(units), FIELD(parameter_units)},
    {"parameter_annotation_name", "symbol", 0, OWNSET(annotation_name), FIELD(parameter_annotation_name)},
    {"parameter_info", "symbol", 0, OWNSET(info), FIELD(parameter_info)},
    {"parameter_bogus", "int32", 0, INT32, FIELD(parameter_bogus)},
    {"parameter_focus", "char", 0, nullptr, nullptr, FIELD(parameter_focus)},
    {"parameter_invisible", "char", 0, OWN(invisible), FIELD(parameter_invisible)},
    {"parameter_type_enable", "char", 0, OWNSET(type_enable), FIELD(parameter_type_enable)},
    {"parameter_automation_value", "float64", 0, nullptr, nullptr, FIELD(parameter_automation_value)},
    {"parameter_clipmodulation_value", "float64", 0, nullptr, nullptr, FIELD(parameter_clipmodulation_value)},
    {"parameter_parammodulation_value", "float64", 0, nullptr, nullptr, FIELD(parameter_parammodulation_value)},
    {"parameter_automation_state", "int32", 0, INT32, FIELD(parameter_automation_state)},
    {"parameter_dirty", "char", 0, nullptr, nullptr, FIELD(parameter_dirty)},
    {"parameter_assignment_text_midi", "symbol", 0, nullptr, nullptr, FIELD(parameter_assignment_text_midi)},
    {"parameter_assignment_text_key", "symbol", 0, nullptr, nullptr, FIELD(parameter_assignment_text_key)},
    {"parameter_assignment_text_macro", "symbol", 0, nullptr, nullptr, FIELD(parameter_assignment_text_macro)},
    {"parameter_learning_mode", "int32", ATTR_READONLY, (method)param_object_parameter_learning_mode_get, nullptr,
     FIELD(parameter_learning_mode)},
    {"parameter_mapping_index", "long", 0, OWN(mapping_index), FIELD(parameter_mapping_index)},
    {"parameter_fileref_path", "symbol", ATTR_SET_OPAQUE_USER, OWNSET(fileref_path), FIELD(parameter_fileref_path)},
    {"parameter_fileref_displaypath", "symbol", ATTR_READONLY, nullptr, nullptr,
     FIELD(parameter_fileref_displaypath)},
    {"parameter_fileref_displayname", "symbol", ATTR_READONLY, nullptr, nullptr,
     FIELD(parameter_fileref_displayname)},
    {"parameter_noblobcache", "char", 0, nullptr, nullptr, FIELD(parameter_noblobcache)},
};

#undef FIELD
#undef OWN
#undef OWNSET
#undef INT32
#undef VALUEOF

/* What the inspector shows of an attribute, category "Parameter". */
enum { FACE_BASIC = 1, FACE_HIDDEN = 2, FACE_BLOB = 4, FACE_FILE = 8, FACE_TARNONLY = 16 };
struct facedecl {
    const char *name;
    const char *label;
    long order;
    const char *style;      /* null: none */
    const char *enumvals;   /* null: none; "units": the unit-style labels */
    const char *dflt;       /* null: none */
    long marks;
};
const facedecl kFaces[] = {
    {"parameter_order", "Order", 15, nullptr, nullptr, "0", FACE_BLOB | FACE_FILE},
    {"parameter_linknames", "Link to Scripting Name", 20, "onoff", nullptr, "0", 0},
    {"parameter_longname", "Long Name", 25, nullptr, nullptr, nullptr, FACE_BASIC | FACE_BLOB | FACE_FILE},
    {"parameter_shortname", "Short Name", 30, nullptr, nullptr, nullptr, FACE_BASIC | FACE_BLOB},
    {"parameter_type", "Type", 35, "enumindex", "Float Int Enum", nullptr, FACE_BASIC},
    {"parameter_mmin", "Min", 40, nullptr, nullptr, "0", FACE_HIDDEN},
    {"parameter_mmax", "Max", 45, nullptr, nullptr, "127", FACE_HIDDEN},
    {"parameter_range", "Range/Enum", 50, nullptr, nullptr, nullptr, FACE_BASIC},
    {"parameter_enum_icons", "Enumeration Icons", 55, nullptr, nullptr, nullptr, 0},
    {"parameter_modmode", "Clip Modulation Mode", 60, "enumindex", "None Unipolar Bipolar Additive Absolute",
     nullptr, 0},
    {"parameter_modmin", "Modulation Min", 65, nullptr, nullptr, "0", FACE_HIDDEN},
    {"parameter_modmax", "Modulation Max", 70, nullptr, nullptr, "127", FACE_HIDDEN},
    {"parameter_modrange", "Clip Modulation Range", 75, nullptr, nullptr, nullptr, 0},
    {"parameter_initial_enable", "Initial Enable", 80, "onoff", nullptr, "0", FACE_BASIC | FACE_BLOB | FACE_FILE},
    {"parameter_initial", "Initial Value", 85, nullptr, nullptr, nullptr, FACE_BASIC | FACE_BLOB | FACE_FILE},
    {"parameter_unitstyle", "Unit Style", 90, "enumindex", "units", "10", FACE_BASIC},
    {"parameter_units", "Custom Units", 95, nullptr, nullptr, "\"\"", 0},
    {"parameter_exponent", "Exponent", 100, nullptr, nullptr, "1", 0},
    {"parameter_steps", "Steps", 105, nullptr, nullptr, "0", 0},
    {"parameter_speedlim", "Update Limit (ms)", 110, nullptr, nullptr, "1", 0},
    {"parameter_defer", "Defer Automation Output", 115, "onoff", nullptr, "0", 0},
    {"parameter_info", "Info View Text", 120, nullptr, nullptr, "\"\"", FACE_HIDDEN},
    {"parameter_invisible", "Parameter Visibility", 125, "enumindex",
     "\"Automated and Stored\" \"Stored Only\" \"Hidden\"", "0", FACE_BLOB},
    {"parameter_annotation_name", "Info View Title", 0, nullptr, nullptr, "\"\"", FACE_HIDDEN},
    {"parameter_mapping_index", "Automapping Index", 130, nullptr, nullptr, "0", FACE_TARNONLY},
};

/* The unit-style labels as menu text, those with a blank quoted. */
std::string unitstyle_menu()
{
    std::string text;
    for (symbol *label : s_ps->unitstyle_labels) {
        if (!text.empty())
            text += ' ';
        bool quote = std::strchr(label->name, ' ') != nullptr;
        text += quote ? "\"" + std::string(label->name) + "\"" : label->name;
    }
    return text;
}

void add_setting(vekclass *c, const char *attr, const char *setting, const char *type, const char *text)
{
    class_attr_addattr_parse(c, attr, setting, gensym(type), 0, text);
}

void declare_attributes(vekclass *c)
{
    for (const attrdecl &d : kAttrs) {
        symbol *type = gensym(d.type);
        void *a = d.offset < 0 ? (void *)attribute_new(d.name, type, d.flags, d.get, d.set)
                               : (void *)attr_offset_new(d.name, type, d.flags, d.get, d.set, d.offset);
        class_addattr(c, a);
    }
    add_setting(c, "parameter_focus", "readonly", "long", "1");
    add_setting(c, "parameter_mapping_index", "invisible", "long", "1");
    for (const facedecl &f : kFaces) {
        add_setting(c, f.name, "category", "symbol", "Parameter");
        add_setting(c, f.name, "label", "symbol", (std::string("\"") + str_tr(f.label) + "\"").c_str());
        add_setting(c, f.name, "order", "long", std::to_string(f.order).c_str());
        if (f.style)
            add_setting(c, f.name, "style", "symbol", f.style);
        if (f.enumvals)
            add_setting(c, f.name, "enumvals", "atom",
                        std::strcmp(f.enumvals, "units") ? f.enumvals : unitstyle_menu().c_str());
        if (f.dflt)
            add_setting(c, f.name, "default", "atom", f.dflt);
        if (f.marks & FACE_BASIC)
            add_setting(c, f.name, "basic", "long", "1");
        if (f.marks & FACE_HIDDEN)
            add_setting(c, f.name, "invisible", "long", "1");
        if (f.marks & FACE_BLOB)
            add_setting(c, f.name, "showforblob", "long", "1");
        if (f.marks & FACE_FILE)
            add_setting(c, f.name, "showforfile", "long", "1");
        if (f.marks & FACE_TARNONLY)
            add_setting(c, f.name, "showonlyinTarn9", "long", "1");
    }
}

/* ---- methods ---- */

void *notify_clients(t_param_object *x, symbol *msg, void *data)
{
    if (x->autoclient_count <= 0)
        return nullptr;
    return (void *)(t_ptr_int)object_notify(x, msg, data);
}

void *param_object_automate(t_param_object *x, void *data) { return notify_clients(x, s_ps->param_automate, data); }
void *param_object_clipmodulate(t_param_object *x, void *data)
{
    return notify_clients(x, s_ps->param_clipmodulate, data);
}
void *param_object_parammodulate(t_param_object *x, void *data)
{
    return notify_clients(x, s_ps->param_parammodulate, data);
}
void param_object_autoclient_add(t_param_object *x) { x->autoclient_count++; }
void param_object_autoclient_remove(t_param_object *x) { x->autoclient_count--; }

struct methoddecl {
    method fn;
    const char *name;
};
const methoddecl kMethods[] = {
    {(method)param_object_notify, "notify"},
    {(method)param_object_automate, "param_automate"},
    {(method)param_object_clipmodulate, "param_clipmodulate"},
    {(method)param_object_parammodulate, "param_parammodulate"},
    {(method)param_object_autoclient_add, "parameter_autoclient_add"},
    {(method)param_object_autoclient_remove, "parameter_autoclient_remove"},
};

/* A box made from a saved box dictionary while a patcher loads or a
 * command runs starts without clip modulation. */
bool made_from_saved_box()
{
    if (!eventcontext_insideclass(EVENTCONTEXT_LOADING) && !eventcontext_insideclass(EVENTCONTEXT_UI))
        return false;
    void *d = VEK_SYM("#D")->thing;
    return object_valid(d) && object_classname(d) == _sym->s_dictionary &&
           dictionary_hasentry((_dictionary *)d, VEK_SYM("saved_object_attributes"));
}

void set_defaults(t_param_object *x)
{
    symbol *empty = VEK_SYM("");
    x->parameter_type_enable = 1;
    x->parameter_index = -1;
    x->parameter_longname = x->parameter_shortname = empty;
    x->parameter_mmax = 127;
    x->parameter_lmin = x->parameter_mmin;
    x->parameter_lmax = x->parameter_mmax;
    x->parameter_modmode = made_from_saved_box() ? PARAM_MODMODE_NONE : PARAM_MODMODE_ADDITIVE;
    x->parameter_modmax = 127;
    x->parameter_unitstyle = PARAM_UNITSTYLE_NATIVE;
    x->parameter_exponent = 1.0;
    x->parameter_speedlim = 1.0;
    x->parameter_units = x->parameter_info = x->parameter_annotation_name = empty;
    x->nametable_key = empty;
    x->parameter_assignment_text_midi = x->parameter_assignment_text_key = empty;
    x->parameter_assignment_text_macro = empty;
    x->parameter_fileref_path = x->parameter_fileref_displaypath = x->parameter_fileref_displayname = empty;
    x->notify_changes = 1;
    x->restored = 1;
    x->offered = -1;
}

void *param_object_new_method(object *owner) { return param_object_new(owner); }

/* A parameter that goes leaves its hub's name table and reverse table. */
void leave_tables(t_param_object *x)
{
    if (!x->nametable_key || !x->nametable_key->name[0])
        return;
    _hashtab *table = param_hub_nametable(x->nametable_key);
    void *held = nullptr;
    if (table && hashtab_lookup(table, x->parameter_longname, &held) == VEK_ERR_NONE && held == x)
        hashtab_chuckkey(table, x->parameter_longname);
    if (_hashtab *reverse = param_hub_reversetable(x->nametable_key))
        hashtab_chuckkey(reverse, (symbol *)x);
}

void free_atoms(atom *&av, t_atom_long &count)
{
    sysmem_freeptr(av);
    av = nullptr;
    count = 0;
}

} // namespace

namespace vekparam {

void attach_to_patcher(t_param_object *x, object *patcher)
{
    if (object_isregistered(patcher) || object_register_unique(_sym->s_nobox, nullptr, patcher))
        object_attach_byptr_quiet(x, patcher);
}

} // namespace vekparam

VEK_BEGIN_C

void param_object_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        vekclass *c = class_new("param_object", (method)param_object_new_method, (method)param_object_free,
                                sizeof(t_param_object), nullptr, ATOM_CANT, 0);
        for (const methoddecl &m : kMethods)
            class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
        declare_attributes(c);
        __atomic_store_n(&param_object_class, c, __ATOMIC_RELEASE);
        class_register(VEK_SYM("nobox"), c);
    });
}

t_param_object *param_object_new(object *owner)
{
    if (!owner)
        return nullptr;
    vekclass *c = __atomic_load_n(&param_object_class, __ATOMIC_ACQUIRE);
    if (!c) {
        class_findbyname(VEK_SYM("nobox"), VEK_SYM("param_object")); /* registered at first use */
        c = __atomic_load_n(&param_object_class, __ATOMIC_ACQUIRE);
    }
    if (!c)
        return nullptr;
    auto *x = (t_param_object *)object_alloc(c);
    if (!x)
        return nullptr;
    x->owner = owner;
    set_defaults(x);
    x->minmax_watch = minmax_watch_of(owner);
    pthread_mutexattr_t recursive;
    pthread_mutexattr_init(&recursive);
    pthread_mutexattr_settype(&recursive, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&x->value_lock, &recursive);
    pthread_mutexattr_destroy(&recursive);
    t_param_global *global = param_global_getinstance();
    x->tick_finish = !global || global->apply_modulation ? param_object_tick_finish_apply_modulation
                                                         : param_object_tick_finish_do_not_apply_modulation;
    /* the owner's scheduler, its own or its patcher's: the parameter's time is the owner's */
    void *sched = scheduler_fromobject(owner);
    if (sched && sched != scheduler_getglobal())
        object_obex_storeflags(x, _sym->s_S, sched, OBEX_STORE_VALUE);
    object_register(_sym->s_nobox, nullptr, x); /* a name of its own, given back when it goes */
    object_attach_byptr_register(x, owner, _sym->s_box);
    void *patcher = nullptr;
    if (object_obex_lookup(owner, _sym->s_P, &patcher) == VEK_ERR_NONE && object_valid(patcher)) {
        x->patcher = (object *)patcher;
        attach_to_patcher(x, (object *)patcher);
    }
    return x;
}

void param_object_free(t_param_object *x)
{
    if (!x)
        return;
    for (object **holder : {&x->speedlim_clock, &x->defer_qelem}) {
        if (*holder)
            object_free(*holder);
        *holder = nullptr;
    }
    if (x->owner) {
        object_detach_byptr(x, x->owner);
        if (object_parameter_get(x->owner) == x)
            object_obex_chuck(x->owner, s_ps->_parameter);
    }
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    leave_tables(x);
    object_unregister(x);
    free_atoms(x->enum_items, x->enum_count);
    free_atoms(x->enum_icon_items, x->enum_icon_count);
    if (x->initial_value)
        object_free(x->initial_value);
    for (t_atom_long i = 0; i < x->saved_vekval_count; i++)
        if (x->saved_vekval[i].a_type == ATOM_OBJ && x->saved_vekval[i].a_w.w_obj)
            object_free(x->saved_vekval[i].a_w.w_obj);
    free_atoms(x->saved_vekval, x->saved_vekval_count);
    if (x->blob_value)
        object_free(x->blob_value);
    if (x->blob_lock)
        systhread_mutex_free(x->blob_lock);
    pthread_mutex_destroy(&x->value_lock);
    if (x->gesture_qelem)
        qelem_free(x->gesture_qelem);
    if (x->overrides)
        object_free(x->overrides);
    sysmem_freeptr(x->text_buffer.block);
}

/* object_class answers null for what is not a live object */
long param_object_is(void *o) { return o && param_object_class && object_class(o) == param_object_class; }

t_param_object *object_parameter_get(void *o)
{
    void *p = nullptr;
    if (!o || !s_ps->_parameter || object_obex_lookup(o, s_ps->_parameter, &p) != VEK_ERR_NONE)
        return nullptr;
    return param_object_is(p) ? (t_param_object *)p : nullptr;
}

long object_parameter_enabled(void *o) { return o && object_attr_getlong(o, s_ps->parameter_enable) != 0; }

object *param_object_get_valueof(t_param_object *x)
{
    if (!x || !x->owner)
        return nullptr;
    if (!x->valueof_cached) {
        x->valueof_attr = (object *)object_attr_get(x->owner, s_ps->valueof);
        x->valueof_cached = x->valueof_attr != nullptr;
    }
    return x->valueof_attr;
}

t_vek_err param_object_set_owner_valueof(t_param_object *x, long ac, const atom *av)
{
    unsigned long changes = attr_lookup_changes() + 1;
    object *a = x->valueof_attr;
    if (!a || __atomic_load_n(&x->valueof_checked, __ATOMIC_ACQUIRE) != changes) {
        a = (object *)object_attr_get(x->owner, s_ps->valueof);
        __atomic_store_n(&x->valueof_checked, a && a == x->valueof_attr ? changes : 0, __ATOMIC_RELEASE);
    }
    return a ? object_attr_setvalueof_attr(x->owner, a, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

void object_parameter_getplugdevice(void *o, object **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (param_object_is(o))
        o = ((t_param_object *)o)->owner;
    void *patcher = nullptr;
    if (!o || object_obex_lookup(o, _sym->s_P, &patcher) != VEK_ERR_NONE || !object_valid(patcher))
        return;
    void *dev = nullptr;
    object_method(patcher, VEK_SYM("getplugdevice"), &dev);
    if (!dev) {
        object *project = vekcore_event_getproject(nullptr);
        if (object_valid(project))
            object_method(project, VEK_SYM("getplugdevice"), &dev);
    }
    *out = object_valid(dev) ? (object *)dev : nullptr;
}

object *param_object_get_plugdevice(t_param_object *x)
{
    if (!x)
        return nullptr;
    /* asked from any thread (a host's gesture): the device is found apart and
     * published after, so no caller reads it half set */
    if (__atomic_load_n(&x->plugdevice_cached, __ATOMIC_ACQUIRE))
        return __atomic_load_n(&x->plugdevice, __ATOMIC_RELAXED);
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    __atomic_store_n(&x->plugdevice, device, __ATOMIC_RELAXED);
    __atomic_store_n(&x->plugdevice_cached, (char)1, __ATOMIC_RELEASE);
    return device;
}

VEK_END_C
