/* A parameter data object and its owner (see paramowner.h): notifications,
 * the blob value, the bogus state, the settings the parameters window may
 * show, and the hub and host device lookups. */
#include "parameters/core/paramowner.h"
#include "parameters/core/paramload.h"
#include "parameters/core/paramminmax.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramvalue.h"
#include "parameters/core/hubcalls.h"
#include "parameters/core/paramnames.h"
#include "parameters/global/paramglobal.h"
#include "patcher/controller/controller_records.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vekparam;

namespace {

const param_hub_calls *s_hub_calls = nullptr;   /* set by the hub's start-up step */

// Rests on the order of the type codes: Float 0, Int 1 and Enum 2 come before Blob 3 and File 4,
// so a new type must be numbered with this test in mind.
bool numeric_type(const t_param_object *x) { return x->parameter_type <= PARAM_TYPE_ENUM; }

bool objectatoms(const object *owner)
{
    return owner && object_valid((void *)owner) &&
           (class_getobjflags(object_class((void *)owner)) & CLASS_OBJFLAG_OBJECTATOMS);
}

// freestrings reaches the legacy copy alone; for a class with the object-atoms flag it has no
// effect.
void copy_atom(bool current, atom *src, atom *dst, long freestrings)
{
    if (current)
        param_utils_atom_fix_objects(src, dst);
    else
        param_utils_atom_fix_objects_legacy(src, dst, freestrings);
}

// Frees the objects the atoms point to, not the block that holds them. The atoms keep their stale
// pointers, so the caller must drop the block right after. A null av or a count of 0 does nothing.
void free_object_atoms(atom *av, t_atom_long n)
{
    for (t_atom_long i = 0; av && i < n; i++)
        if (av[i].a_type == ATOM_OBJ && object_valid(av[i].a_w.w_obj))
            object_free(av[i].a_w.w_obj);
}

/* ---- notifications from the owner ---- */

} // namespace

namespace vekparam {

/* The attribute whose change re-derives an owner's range ("override_watch"
 * of its "parameter_minmax"): set when its class registers, so read once. */
symbol *minmax_watch_of(object *owner)
{
    if (!owner || !object_attr_get(owner, s_ps->parameter_minmax))
        return nullptr;
    atom watched;
    long n = 1;
    // The answer is offered a place for one atom on the stack, so a single symbol needs no block.
    // If the call put a block of its own in wv instead, the pointer comparison below tells, and
    // that block is freed.
    atom *wv = &watched;
    symbol *watch = nullptr;
    if (object_attr_attr_getvalueof(owner, s_ps->parameter_minmax, s_ps->override_watch, &n, &wv) == VEK_ERR_NONE &&
        n > 0 && wv->a_type == ATOM_SYM)
        watch = wv->a_w.w_sym;
    if (wv != &watched)
        sysmem_freeptr(wv);
    return watch;
}

} // namespace vekparam

namespace {

/* Out of line, as the other handlers below: most notices a parameter hears
 * need none of them, and are answered without a frame. */
__attribute__((noinline)) void owner_attribute_changed(t_param_object *x, void *attr)
{
    symbol *name = attr_getname(attr);
    object *owner = x->owner;
    if (!name)
        return;
    if (name == VEK_SYM("varname")) {
        // The script name is taken as the long name only while the link is on and no renaming is
        // under way. It is read from the box, which need not be the owner itself, and an empty
        // script name leaves the long name alone.
        if (x->parameter_linknames && !x->renaming) {
            object *valueof = param_object_get_valueof(x);
            void *box = nullptr;
            object_obex_lookup(owner, _sym->s_B, &box);
            symbol *script = object_valid(box) ? object_attr_getsym(box, VEK_SYM("varname")) : nullptr;
            if (valueof && script && script->name[0])
                object_attr_setsym(valueof, s_ps->parameter_longname, script);
        }
    } else if (name == VEK_SYM("annotation")) {
        // Written straight into the field, so the parameter's own setter does not run; the touch
        // comes after the store, when the new value can already be read.
        x->parameter_info = object_attr_getsym(owner, name);
        object_attr_touch(x, s_ps->parameter_info);
    } else if (name == VEK_SYM("annotation_name")) {
        x->parameter_annotation_name = object_attr_getsym(owner, name);
        object_attr_touch(x, s_ps->parameter_annotation_name);
    }
    // The prefix "_parameter_" is 11 characters long and marks the owner's twin of a setting.
    // Changes to twins are recorded as overrides only once the parameter is initialized and only
    // when it is inherited.
    if (x->initialized && x->inherited && !std::strncmp(name->name, "_parameter_", 11)) {
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(owner, name, &ac, &av) == VEK_ERR_NONE) {
            if (!x->overrides)
                x->overrides = dictionary_new();
            // Skipping one character drops the leading underscore: "_parameter_order" is recorded
            // under "parameter_order".
            symbol *key = gensym(name->name + 1);
            if (x->overrides) {
                // The old entry goes first, so the key holds just the latest value. One atom is
                // stored as a plain atom, any other count as an array, and both are cloned because
                // av is freed below.
                dictionary_deleteentry(x->overrides, key);
                if (ac == 1)
                    dictionary_appendatom_flags(x->overrides, key, av, DICTIONARY_FLAG_CLONE);
                else
                    dictionary_appendatoms_flags(x->overrides, key, ac, av, DICTIONARY_FLAG_CLONE);
            }
        }
        sysmem_freeptr(av);
    }
    if (x->minmax_watch && x->minmax_watch == name) {
        long rc = 0;
        atom *range = nullptr;
        // The new range goes through object_parameter_setinfo and not into the bound fields, so
        // that what depends on the range can follow it. A failed or empty answer leaves the
        // present range as it is.
        if (object_parameter_range_from_minmax(owner, x->parameter_type, &rc, &range) == VEK_ERR_NONE && rc > 0)
            object_parameter_setinfo(owner, 39, rc, range);
        sysmem_freeptr(range);
    }
}

/* The owner's value changed: the blob value or the linear value follows. */
__attribute__((noinline)) void owner_value_changed(t_param_object *x)
{
    t_param_hub *hub = param_object_get_hub(x);
    const param_hub_calls *calls = param_object_hub_calls();
    // While the hub restores, the notice is dropped entirely: neither the stored value nor the
    // hub's listeners follow the owner.
    if (hub && calls->inrestore(hub))
        return;
    object *owner = x->owner;
    // Asked before the numeric case on purpose: a Float, Int or Enum with parameter_invisible 1 is
    // stored as a blob too and must not reach the linear-value branch.
    if (param_object_is_blobstored(x)) {
        long ac = 0;
        atom *av = nullptr;
        if (object_getvalueof_ext(owner, x, &ac, &av) == VEK_ERR_NONE && ac > 0)
            param_object_parameter_setblobval(x, ac, av);
        // A change heard while tick_depth is above 0 is not written back, since the value would
        // otherwise return to the parameter in the middle of its own tick. The depth is changed
        // with atomic operations, hence the atomic load.
        sysmem_freeptr(av);
    } else if (numeric_type(x) && __atomic_load_n(&x->tick_depth, __ATOMIC_ACQUIRE) == 0 &&
               (class_getflags(object_class(owner)) & CLASS_FLAG_PARAMETER)) {
        atom room;
        long ac = 1;
        atom *av = &room;
        t_vek_err err = object_getvalueof_ext(owner, x, &ac, &av);
        // The first answer may be something other than a number. The plain object_getvalueof is
        // then asked, with ac and av reset to the local atom, because the call takes them as the
        // room it may fill.
        if (err == VEK_ERR_NONE && ac > 0 && av->a_type != ATOM_LONG && av->a_type != ATOM_FLOAT) {
            if (av != &room)
                sysmem_freeptr(av);
            ac = 1;
            av = &room;
            err = object_getvalueof(owner, &ac, &av);
        }
        // Checked again after the second question: a value that is still no number leaves the
        // linear value unchanged.
        if (err == VEK_ERR_NONE && ac > 0 && (av->a_type == ATOM_LONG || av->a_type == ATOM_FLOAT)) {
            double normalised = 0, real = atom_getfloat(av);
            object_parameter_value_set(owner, 4, &normalised, &real, 0);
        }
        if (av != &room)
            sysmem_freeptr(av);
    }
    // Comes after the value has been taken over, so the hub finds the new one, and applies to
    // every type. The depth is loaded afresh here, as it may have changed in the meantime.
    if (hub && __atomic_load_n(&x->tick_depth, __ATOMIC_ACQUIRE) == 0)
        calls->value_changed(hub, x);
}

bool in_table(t_param_object *x)
{
    // A null or empty key means no table. The entry under the long name must be this very object:
    // another parameter holding the same name does not count.
    _hashtab *t = x->nametable_key && x->nametable_key->name[0] ? param_hub_nametable(x->nametable_key) : nullptr;
    void *held = nullptr;
    return t && hashtab_lookup(t, x->parameter_longname, &held) == VEK_ERR_NONE && held == x;
}

/* ---- what the parameters window shows ---- */

const char *const kFileShown[] = {"parameter_longname",       "parameter_order",  "parameter_linknames",
                                  "parameter_vekval",         "parameter_initial_enable", "parameter_initial",
                                  nullptr};
// Unlike the File list, this one also offers the short name, the visibility and the path.
const char *const kBlobShown[] = {"parameter_shortname",      "parameter_longname", "parameter_order",
                                  "parameter_linknames",      "parameter_vekval",   "parameter_invisible",
                                  "parameter_initial_enable", "parameter_initial",  "parameter_path",
                                  nullptr};

bool listed(const char *const *names, symbol *name)
{
    // Compared by text because the tables hold plain strings, not symbols; the closing null ends
    // the loop, so each table needs one.
    for (; *names; names++)
        if (!std::strcmp(*names, name->name))
            return true;
    return false;
}

/* A Blob or File value is shown unless its first atom is an object. */
bool value_shown(t_param_object *x, symbol *name)
{
    long ac = 0;
    atom *av = nullptr;
    bool shown = true;
    // A value that cannot be read, or has no atoms, counts as shown.
    if (object_attr_getvalueof(x, name, &ac, &av) == VEK_ERR_NONE && ac > 0 && av->a_type == ATOM_OBJ)
        shown = false;
    sysmem_freeptr(av);
    return shown;
}

/* "free" from the owner, the patcher, the hub or another the parameter is attached to. */
__attribute__((noinline)) void heard_free(t_param_object *x, void *sender)
{
    // The owner is tested first and left to param_object_bogusify, which does its own detaching
    // and may free x, so nothing may use x after that call.
    if (sender && sender == x->owner)
        param_object_bogusify(x, x->owner);
    else if (sender && sender == x->patcher) {
        object_detach_byptr(x, sender);
        x->patcher = nullptr;
    } else if (sender && sender == x->hub && x->hub_cached) {
        // The pointer and its cached flag are cleared together, so the next param_object_get_hub
        // looks the hub up again instead of answering the freed one.
        object_detach_byptr(x, sender);
        x->hub = nullptr;
        x->hub_cached = 0;
    } else if (sender) {
        object_detach_byptr(x, sender);
    }
}

/* An attribute changed of another than the owner: heard when it is the owner's box. */
__attribute__((noinline)) void heard_from_box(t_param_object *x, void *sender, void *attr)
{
    void *box = nullptr;
    object_obex_lookup(x->owner, _sym->s_B, &box);
    if (box && sender == box)
        owner_attribute_changed(x, attr);
}

} // namespace

namespace vekparam {

void swap_blob(t_param_object *x, _atomarray *fresh)
{
    // Only the exchange of pointers happens under the lock; freeing a blob may free many objects
    // and is done after it is released. A null fresh leaves the parameter without a blob value.
    param_blob_lock(x);
    _atomarray *previous = x->blob_value;
    x->blob_value = fresh;
    param_blob_unlock(x);
    if (previous)
        object_free(previous);
}

} // namespace vekparam

VEK_BEGIN_C

void param_object_notify(t_param_object *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Handled before the bogus test below: a parameter without an owner must still detach from a
    // sender that goes away.
    if (msg == _sym->s_free) {
        heard_free(x, sender);
        return;
    }
    if (x->parameter_bogus || !x->owner)
        return;
    if (msg == s_ps->loadbang_parameter) {
        param_object_loadfn(x);
        return;
    }
    if (sender != x->owner) {
        /* the box is heard only about its attributes; the patcher only when freed */
        if (msg == _sym->s_attr_modified && sender != x->patcher)
            heard_from_box(x, sender, data);
        return;
    }
    if (msg == _sym->s_attr_modified)
        owner_attribute_changed(x, data);
    else if (msg == _sym->s_modified || msg == _sym->s_setvalueof)
        owner_value_changed(x);
}

long param_object_is_blobstored(t_param_object *x)
{
    if (!x)
        return 0;
    // For numeric types, only "stored only" counts: a Float with parameter_invisible 0 answers 0
    // and travels as a linear value, with 1 it is stored as a blob, with 2 it is neither. Blob and
    // File are stored unless hidden, File also only when the host device is not Tarn.
    switch (x->parameter_type) {
    case PARAM_TYPE_FLOAT:
    case PARAM_TYPE_INT:
    case PARAM_TYPE_ENUM: return x->parameter_invisible == 1;
    case PARAM_TYPE_BLOB: return x->parameter_invisible != 2;
    case PARAM_TYPE_FILE: return x->parameter_invisible != 2 && !param_plugdevice_is_Tarn(param_object_get_plugdevice(x));
    default: return 0;
    }
}

t_vek_err param_object_atomlist_fix_objects(t_param_object *x, long count, atom *src, atom *dst, long freestrings)
{
    if (!x || count <= 0 || !src || !dst)
        return VEK_ERR_GENERIC;
    // The owner's class decides the kind of copy once for the whole list. On the error return
    // above, dst is left untouched.
    bool current = objectatoms(x->owner);
    for (long i = 0; i < count; i++)
        copy_atom(current, src + i, dst + i, freestrings);
    return VEK_ERR_NONE;
}

void param_object_parameter_setblobval(t_param_object *x, long ac, atom *av)
{
    if (!x || !param_object_is_blobstored(x))
        return;
    atom *copy = nullptr;
    if (ac > 0 && av) {
        copy = (atom *)sysmem_newptr(ac * (long)sizeof(atom));
        if (copy)
            param_object_atomlist_fix_objects(x, ac, av, copy, 0);
    }
    // Without atoms an empty array is still made, so setting no value replaces the previous blob
    // by an empty one.
    _atomarray *fresh = atomarray_new(0, nullptr);
    if (fresh) {
        // With this flag the array owns the copied objects and frees them with itself. If no array
        // could be made, they are freed by hand below; the block of atoms is released in both
        // cases.
        atomarray_flags(fresh, ATOMARRAY_FLAG_FREECHILDREN);
        if (copy)
            atomarray_setatoms(fresh, ac, copy);
    } else if (copy) {
        free_object_atoms(copy, ac);
    }
    sysmem_freeptr(copy);
    swap_blob(x, fresh);
}

// Answers a value for parameter_bogus: 3 when the patcher's open transaction is one of the named
// ones, else 2, also for a null or wrong patcher.
long param_object_bogusify_testtransactions(void *patcher, const char *const *names)
{
    if (!patcher || !names || !jpatcher_is_patcher(patcher))
        return 2;
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher);
    _undoable_command *t = c ? jpatchercontroller_gettransaction(c) : nullptr;
    if (!t || !t->name)
        return 2;
    for (; *names; names++) {
        const char *translated = jpatchercontroller_localizedname(gensym(*names));
        // An empty translation must be skipped, since strstr finds an empty text in every name.
        // The match is by part and case: "Encapsulate" is not found in "De-encapsulate", whose "e"
        // is small.
        if (translated && *translated && std::strstr(t->name, translated))
            return 3;
    }
    return 2;
}

// Cuts the parameter off from its owner and keeps what a replacement may need: the value, the box
// path and the state. x may have been freed on return, so callers must not touch it afterwards.
void param_object_bogusify(t_param_object *x, object *owner)
{
    if (!x)
        return;
    if (owner)
        object_detach_byptr(x, owner);
    if (!x->patcher) {
        /* the owner's own parameter, in no name table and no hub's set:
         * nothing else would ever free it */
        bool orphan = owner && object_parameter_get(owner) == x && !in_table(x) && !x->hub;
        x->owner = nullptr;
        if (orphan) {
            // The owner's entry is removed before the object is freed, so the owner is not left
            // with a pointer to freed memory.
            object_obex_chuck(owner, s_ps->_parameter);
            object_free(x);
        }
        return;
    }
    if (x->hub_cached)   /* the hub hears the bogus state too, while it is attached */
        param_object_hub_calls()->bogus_listed((t_param_hub *)x->hub);
    // Kept in a local because the field is cleared here while the patcher still serves below as
    // the stand-by for an owner that names none.
    object *patcher = x->patcher;
    object_detach_byptr(x, patcher);
    x->patcher = nullptr;
    void *box = nullptr;
    if (owner && object_obex_lookup(owner, _sym->s_B, &box) == VEK_ERR_NONE && is_box(box)) {
        // Taken now, while the box can still be asked. A box that is the owner itself was already
        // detached at the top.
        x->boxpath = jbox_get_boxpath((_jbox *)box);
        if (box != (void *)owner)
            object_detach_byptr(x, box);
    }
    static const char *const replacing[] = {"replace", "Prototype", "Encapsulate", nullptr};
    static const char *const unwrapping[] = {"De-encapsulate", nullptr};
    void *ownpatcher = nullptr;
    if (owner)
        object_obex_lookup(owner, _sym->s_P, &ownpatcher);
    if (!ownpatcher)
        ownpatcher = patcher;
    // Replacing and encapsulating are looked for in the owner's own patcher. De-encapsulating is
    // looked for one level up, and only when the first search found nothing; a missing parent
    // answers 2.
    long state = param_object_bogusify_testtransactions(ownpatcher, replacing);
    if (state == 2 && jpatcher_is_patcher(ownpatcher))
        state = param_object_bogusify_testtransactions(jpatcher_get_parentpatcher((_jpatcher *)ownpatcher),
                                                       unwrapping);
    free_object_atoms(x->saved_vekval, x->saved_vekval_count);
    sysmem_freeptr(x->saved_vekval);
    x->saved_vekval = nullptr;
    x->saved_vekval_count = 0;
    long ac = 0;
    atom *av = nullptr;
    // Read while x->owner is still set, as the accessor may depend on it. The answered block is
    // not copied but becomes saved_vekval itself.
    if (object_attr_getvalueof(x, s_ps->parameter_vekval, &ac, &av) == VEK_ERR_NONE && ac > 0) {
        bool current = objectatoms(owner);
        for (long i = 0; i < ac; i++) {
            // The copy goes through a local atom so that source and destination stay distinct
            // while the array is rewritten in place.
            atom kept;
            copy_atom(current, av + i, &kept, 0);
            av[i] = kept;
        }
        x->saved_vekval = av;
        x->saved_vekval_count = ac;
    } else {
        sysmem_freeptr(av);
    }
    x->owner = nullptr;
    x->valueof_attr = nullptr;
    x->valueof_cached = 0;
    x->plugdevice = nullptr;
    x->plugdevice_cached = 0;
    x->hub = nullptr;
    x->hub_cached = 0;
    // Comes last, so whoever reacts to this attribute finds the owner, hub and device already
    // cleared.
    set_long(x, s_ps->parameter_bogus, state);
}

long param_object_display_enabled(t_param_object *x, symbol *name)
{
    if (!x || !name || x->parameter_bogus)
        return 0;
    long type = x->parameter_type;
    bool numeric = type <= PARAM_TYPE_ENUM;
    // The names from here to parameter_units are answered before the owner's "valueof" is asked,
    // so its flags have no say over them. A test moved below that block would begin to obey them.
    if (name == s_ps->parameter_mapping_index)
        return 0;
    if (name == s_ps->parameter_type)
        return x->parameter_type_enable != 0 && x->parameter_type_enable != 3;
    if (name == s_ps->parameter_modmode)
        return type == PARAM_TYPE_FLOAT || type == PARAM_TYPE_INT;
    if (name == s_ps->parameter_info || name == s_ps->parameter_annotation_name)
        return numeric;
    if (name == s_ps->parameter_units)
        return type == PARAM_TYPE_FLOAT || type == PARAM_TYPE_INT ||
               (type == PARAM_TYPE_ENUM && x->parameter_unitstyle == PARAM_UNITSTYLE_CUSTOM);
    if (object *valueof = param_object_get_valueof(x)) {
        // Only an attribute that "valueof" really has can hide the setting: by being invisible,
        // disabled, or carrying an "inspector" attribute of 0. A missing "inspector" attribute
        // hides nothing.
        if (object_attr_get(valueof, name) &&
            (object_attr_getinvisible(valueof, name) || object_attr_getdisabled(valueof, name) ||
             (object_attr_attr_get(valueof, name, VEK_SYM("inspector")) &&
              !object_attr_attr_getlong(valueof, name, VEK_SYM("inspector")))))
            return 0;
    }
    if (numeric)
        return 1;
    // For Blob and File the two value settings need more than a place in the list, as an object in
    // the first atom cannot be shown.
    bool valuelike = name == s_ps->parameter_initial || name == s_ps->parameter_vekval;
    if (type == PARAM_TYPE_FILE)
        return listed(kFileShown, name) && (!valuelike || value_shown(x, name));
    if (type == PARAM_TYPE_BLOB)
        return listed(kBlobShown, name) && (!valuelike || value_shown(x, name));
    return 0;
}

// "Stored only" (1) is still visible; it merely stops the parameter from being automated.
long param_object_is_visible(t_param_object *x) { return x && x->parameter_invisible != 2; }

long param_object_is_automated(t_param_object *x)
{
    // An index of 0 counts; -1 means the hub has not assigned one yet, so a fresh parameter is not
    // automated.
    return x && x->parameter_type <= PARAM_TYPE_ENUM && x->parameter_index >= 0 && x->parameter_invisible == 0;
}

// The pointer is kept, not a copy, so the table must stay in place as long as parameters are in
// use.
void param_object_set_hub_calls(const param_hub_calls *calls) { s_hub_calls = calls; }

const param_hub_calls *param_object_hub_calls(void) { return s_hub_calls; }

t_param_hub *object_parameter_get_hub(void *o)
{
    // Takes a parameter object, a patcher, or an object inside a patcher. A parameter whose owner
    // is gone turns into null here and has no hub.
    if (param_object_is(o))
        o = ((t_param_object *)o)->owner;
    void *patcher = nullptr;
    if (!o)
        return nullptr;
    if (jpatcher_is_patcher(o))
        patcher = o;
    else if (object_obex_lookup(o, _sym->s_P, &patcher) != VEK_ERR_NONE || !jpatcher_is_patcher(patcher))
        return nullptr;
    // The hub may belong to another patcher than the one given, so the holder is looked up first.
    // Before the call table is set the answer is null, which spares callers that test the hub from
    // testing the table.
    _jpatcher *holder = jpatcher_get_hubholder((_jpatcher *)patcher);
    return holder && s_hub_calls ? s_hub_calls->of_patcher(holder, 0) : nullptr;
}

t_param_hub *param_object_get_hub(t_param_object *x)
{
    if (!x)
        return nullptr;
    // Both the flag and the pointer must be set; otherwise the lookup runs again on each call.
    if (x->hub_cached && x->hub)
        return (t_param_hub *)x->hub;
    return object_parameter_get_hub(x);   /* cached by loading, on the main thread */
}

long object_parameter_is_in_Tarn(void *o)
{
    object *device = nullptr;
    if (!o)
        return 0;
    object_parameter_getplugdevice(o, &device);
    return device && param_plugdevice_is_Tarn(device) ? 1 : 0;
}

long object_parameter_is_in_vektilde(void *o)
{
    object *device = nullptr;
    if (!o)
        return 0;
    object_parameter_getplugdevice(o, &device);
    // Class names are symbols, and equal texts share one symbol, so comparing pointers is enough.
    return device && object_classname(device) == VEK_SYM("vektilde_plugdevice") ? 1 : 0;
}

VEK_END_C
