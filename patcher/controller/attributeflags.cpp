/* The attribute edits above "setattr": colours, sets of attributes from a
 * dictionary, the flag edits that menu commands toggle (hidden, ignore
 * click, presentation), attributes of the patcher itself, of a named global
 * object and of a parameter, and the dependency edits that do nothing.
 *
 * Box and cord attributes all go through "setattr", so one policy decides
 * what a step keeps of them: the undo side the state before the first
 * change, the do side the state after the last. Patcher attributes keep
 * the same policy with a match per attribute. */
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jbox.h"

#include <cstdio>
#include <vector>

namespace {

/* [attribute, mode, count, values..., targets...] */
std::vector<atom> setattr_list(symbol *attr, long mode, long n, const atom *values, long count, const atom *targets)
{
    // With one value and two targets the list has 6 atoms: three header atoms, the value at index
    // 3 and the targets at 4 and 5. setattr_imp finds the targets by the count at index 2, so that
    // count must equal the values written.
    std::vector<atom> av(3 + (size_t)n + (size_t)count);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], mode);
    atom_setlong(&av[2], n);
    for (long i = 0; i < n; i++)
        av[3 + i] = values[i];
    for (long i = 0; i < count; i++)
        av[3 + n + i] = targets[i];
    return av;
}

long setattr(_jpatchercontroller *x, symbol *attr, long mode, long n, const atom *values, long count, const atom *targets)
{
    // The list is a temporary that lives until the call below returns. Recording, replaying and
    // target resolution are all left to setattr_imp.
    std::vector<atom> av = setattr_list(attr, mode, n, values, count, targets);
    return jpatchercontroller_setattr_imp(x, VEK_SYM("setattr"), (long)av.size(), av.data());
}

/* The flag edits: one step named by a menu command (or the message). */
const struct {
    // A null command means the transaction is named after the message itself.
    const char *message, *command, *attr;
    // The value written to attr; opposite messages share one attribute, as hide and show write 1
    // and 0 to hidden.
    long value;
} kFlags[] = {
    {"hide", "hide", "hidden", 1},
    {"show", "show", "hidden", 0},
    {"ignoreclick", "ignoreclick", "ignoreclick", 1},
    {"respondtoclick", "respondtoclick", "ignoreclick", 0},
    {"addtopresentation", nullptr, "presentation", 1},
    {"removefrompresentation", nullptr, "presentation", 0},
};

// Finds the row for the message and sets its attribute on all targets. Here argv holds only
// targets; the attribute and value come from the table. A message with no row returns -1 before
// any transaction is opened.
long flag_edit(_jpatchercontroller *x, symbol *s, long argc, atom *argv)
{
    for (const auto &f : kFlags) {
        if (s != gensym(f.message))
            continue;
        if (f.command)
            jpatchercontroller_begintransaction_command(x, gensym(f.command));
        else
            jpatchercontroller_begintransaction_localized(x, gensym(f.message));
        // The presentation rectangles are recorded before the flag is cleared, so that undoing can
        // bring back the place as well as the flag. A replay skips this because it must not
        // record.
        if (s == VEK_SYM("removefrompresentation") && !jpatchercontroller_isreplaying(x)) {
            jpatchercontroller_begintransaction_localized(x, VEK_SYM("saveboxrects"));
            jpatchercontroller_dosaveboxrects(x, UNDOABLE_UNDO, VEK_SYM("presentation_rect"), argc, argv);
            jpatchercontroller_endtransaction(x);
        }
        atom value;
        atom_setlong(&value, f.value);
        // Mode -1 sets the value and leaves inheritance alone. The transaction that setattr opens
        // while recording nests inside the one begun above, so the whole edit stays one step.
        long result = setattr(x, gensym(f.attr), -1, 1, &value, argc, argv);
        jpatchercontroller_endtransaction(x);
        return result;
    }
    return -1;
}

/* "setpatcherattr" calls match when they name the same attribute. */
long patcherattr_match(_invocation *a, _invocation *b)
{
    // The argc tests guard the reads of the first atom. Values are not compared, so repeated edits
    // of one attribute match each other.
    return a->message == b->message && a->argc > 0 && b->argc > 0 && atom_getsym(a->argv) == atom_getsym(b->argv);
}

t_atom_ulong patcherattr_hash(_invocation *x)
{
    // The symbol's address serves as the hash; patcherattr_match compares the same pointer, so
    // matching calls always agree.
    return x->argc > 0 ? (t_atom_ulong)(uintptr_t)atom_getsym(x->argv) : 0;
}

void set_and_notify(_jpatcher *p, symbol *attr, long n, atom *values)
{
    object_attr_setvalueof_ext(p, attr, n, values);
    // Sent after the value is set, so whoever is notified can already read the new one; the
    // attribute's name goes along as the data.
    object_notify(p, VEK_SYM("patcherattrchange"), attr);
}

/* A parameter of the patcher by name: the object of a box (at any depth)
 * whose "parameter_longname" (its own or its parameter data object's), or
 * else whose scripting name, is the name. */
struct param_search {
    symbol *name;
    // Null until something matches. Both loops in find_param test it, so the first match stands
    // and later calls leave it alone.
    void *found;
};

long find_param(_jpatcher *p, void *context)
{
    // Called once per patcher, with two passes over its boxes. Long names are tried on all of them
    // before any scripting name, so within one patcher a long name wins even when a box earlier in
    // the list has that scripting name.
    auto *search = (param_search *)context;
    for (void *b = jpatcher_get_firstobject(p); b && !search->found; b = jbox_get_nextobject((_jbox *)b)) {
        object *o = (object *)jbox_get_object((_jbox *)b);
        void *param = nullptr;
        if (o && object_attr_getsym(o, VEK_SYM("parameter_longname")) == search->name)
            search->found = o;
        else if (o && object_obex_lookup(o, VEK_SYM("_parameter"), &param) == VEK_ERR_NONE && param &&
                 object_attr_getsym(param, VEK_SYM("parameter_longname")) == search->name)
            search->found = param;   /* the parameter data object of a parameter-enabled box */
    }
    for (void *b = jpatcher_get_firstobject(p); b && !search->found; b = jbox_get_nextobject((_jbox *)b))
        if (jbox_get_varname((_jbox *)b) == search->name)
            search->found = (object *)jbox_get_object((_jbox *)b);
    return search->found ? 1 : 0;
}

void *parameter_named(_jpatcher *p, symbol *name)
{
    param_search search = {name, nullptr};
    long result = 0;
    // An empty name is not looked up, because it would match the first object whose own name is
    // empty.
    if (name && name != VEK_SYM(""))
        jpatcher_traverse(p, find_param, &search, &result);
    return search.found;
}

long dictionary_setattrs(_jpatchercontroller *x, symbol *prefix, _dictionary *d, long mode, long count, atom *targets);

/* One "setattr" per entry, "<prefix>_<key>"; set directly without x. */
long dictionary_setattrs(_jpatchercontroller *x, symbol *prefix, _dictionary *d, long mode, long count, atom *targets)
{
    long n = 0;
    symbol **keys = nullptr;
    // A missing dictionary, or one whose keys cannot be read, counts as nothing to do and gives 0.
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++) {
        char name[512];
        // Prefix "text" and key "size" give "text_size"; a null prefix leaves the underscore in
        // front, "_size". Names longer than 511 characters are cut to fit the buffer.
        std::snprintf(name, sizeof name, "%s_%s", prefix ? prefix->name : "", keys[i]->name);
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != VEK_ERR_NONE)
            continue;
        // With a controller each entry becomes a recorded setattr, which also resolves ids and
        // monikers. Without one the targets must be object atoms, mode is ignored and nothing is
        // recorded.
        if (x)
            setattr(x, gensym(name), mode, ac, av, count, targets);
        else
            for (long k = 0; k < count; k++)
                if (void *o = atom_getobj(targets + k))
                    object_attr_setvalueof(o, gensym(name), ac, av);
    }
    dictionary_freekeys(d, n, keys);
    return 0;
}

// Shared handler for the dependency messages: it accepts them, changes nothing and reports -1.
long no_dependency_edit(_jpatchercontroller *, symbol *, long, atom *) { return -1; }

} // namespace

VEK_BEGIN_C

long jpatchercontroller_setattr(_jpatchercontroller *x, long count, atom *targets, symbol *attr, long mode, long n,
                                atom *values)
{
    // A null controller or attribute gives -1 here; jpatchercontroller_setattr_objects is the
    // entry that also works without a controller.
    return x && attr ? setattr(x, attr, mode, n, values, count, targets) : -1;
}

long jpatchercontroller_setcolorattr(_jpatchercontroller *x, long count, atom *targets, symbol *attr, long mode,
                                     const _jrgba *colour)
{
    if (!colour)
        return -1;
    // The four floats go in the order red, green, blue, alpha, and the count of 4 passed below
    // must match them.
    atom rgba[4];
    atom_setfloat(rgba, colour->red), atom_setfloat(rgba + 1, colour->green);
    atom_setfloat(rgba + 2, colour->blue), atom_setfloat(rgba + 3, colour->alpha);
    return jpatchercontroller_setattr(x, count, targets, attr, mode, 4, rgba);
}

long jpatchercontroller_dictionary_setattr(_jpatchercontroller *x, symbol *prefix, _dictionary *d, long mode,
                                           long count, atom *targets)
{
    // Unlike jpatchercontroller_dictionary_setattr_objects, this does not fall back to setting the
    // attributes directly when there is no controller.
    return x ? dictionary_setattrs(x, prefix, d, mode, count, targets) : 0;
}

long jpatchercontroller_flagedit_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv)
{
    return flag_edit(x, s, argc, argv);
}

long jpatchercontroller_savepatcherattr(_jpatchercontroller *x, long which, symbol *attr)
{
    // Like the box savers, this needs an open transaction. Callers run it once before the change
    // for the undo side and once after it for the do side.
    if (!x || !x->transaction || !attr)
        return -1;
    long n = 0;
    atom *values = nullptr;
    object_attr_getvalueof(x->patcher, attr, &n, &values);
    // The record has the layout setpatcherattr_imp reads: attribute, count, values. An attribute
    // with no values still makes a valid two-atom call.
    std::vector<atom> av(2 + (size_t)(n > 0 ? n : 0));
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], n);
    for (long i = 0; i < n; i++)
        av[2 + i] = values[i];
    jpatchercontroller_recordmatched(x, which, UNDOABLE_MATCH_STATE, VEK_SYM("setpatcherattr"), (long)av.size(),
                                     av.data(), patcherattr_match, patcherattr_hash);
    sysmem_freeptr(values);
    return 0;
}

long jpatchercontroller_setpatcherattr_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 2 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    symbol *attr = atom_getsym(argv);
    long n = (long)atom_getlong(argv + 1);
    // A count that is negative or larger than the list means all the atoms after it: with argc 6
    // and a count of 9, n becomes 4.
    if (n < 0 || n > argc - 2)
        n = argc - 2;
    // On replay the value is set and announced but no transaction is opened, so the step being
    // replayed is not recorded a second time.
    if (jpatchercontroller_isreplaying(x)) {
        set_and_notify(x->patcher, attr, n, argv + 2);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("patcherattrchange"));
    // The old value must be saved before set_and_notify replaces it. The do side is read back
    // afterwards and so holds the value the patcher really took.
    jpatchercontroller_savepatcherattr(x, UNDOABLE_UNDO, attr);
    set_and_notify(x->patcher, attr, n, argv + 2);
    jpatchercontroller_savepatcherattr(x, UNDOABLE_DO, attr);
    jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_setpatcherattr(_jpatchercontroller *x, symbol *attr, long n, atom *values)
{
    // A negative count is treated as zero, both for the size of the list and for the count written
    // into it.
    std::vector<atom> av(2 + (size_t)(n > 0 ? n : 0));
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], n > 0 ? n : 0);
    for (long i = 0; i < n; i++)
        av[2 + i] = values[i];
    return attr ? jpatchercontroller_setpatcherattr_imp(x, VEK_SYM("setpatcherattr"), (long)av.size(), av.data()) : -1;
}

long jpatchercontroller_setglobalattr_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc <= 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return -1;
    symbol *name = atom_getsym(argv), *attr = atom_getsym(argv + 1);
    long n = (long)atom_getlong(argv + 2);
    // The global object is whatever the symbol is bound to, which may be nothing or an object that
    // no longer exists, hence both tests. A negative count is refused here, while the patcher and
    // parameter edits take it to mean the whole rest of the list.
    if (n < 0 || name == VEK_SYM("") || !name->thing || !object_valid(name->thing))
        return -1;
    if (n > argc - 3)
        n = argc - 3;
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("setglobalattr"));
    object_attr_setvalueof(name->thing, attr, n, argv + 3);
    jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_setparameterattr_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv)
{
    if (!x || argc <= 2 || atom_gettype(argv + 1) != ATOM_SYM)
        return -1;
    // The parameter is looked up by name on every call, replays included. The records hold a name
    // and no pointer, so a replay finds whichever object carries that name at the time.
    void *param = parameter_named(x->patcher, atom_getsym(argv));
    if (!param)
        return -1;
    symbol *attr = atom_getsym(argv + 1);
    long n = (long)atom_getlong(argv + 2);
    // Three atoms come before the values, so argc 5 allows at most 2 of them.
    if (n < 0 || n > argc - 3)
        n = argc - 3;
    if (jpatchercontroller_isreplaying(x)) {
        object_attr_setvalueof(param, attr, n, argv + 3);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("parameterattrchange"));
    long on = 0;
    atom *old = nullptr;
    // Read before the new value is set, since this is what the undo call restores.
    object_attr_getvalueof(param, attr, &on, &old);
    object_attr_setvalueof(param, attr, n, argv + 3);
    std::vector<atom> undo(3 + (size_t)(on > 0 ? on : 0));
    // Read after the value is set, which matters when the edit renames the parameter. Changing
    // parameter_longname from "a" to "b" records an undo addressed to "b", the name it has by the
    // time the undo runs. With no long name, the name in the call is used.
    symbol *longname = object_attr_getsym(param, VEK_SYM("parameter_longname"));
    atom_setsym(&undo[0], longname && longname != VEK_SYM("") ? longname : atom_getsym(argv));
    undo[1] = argv[1];
    atom_setlong(&undo[2], on);
    for (long i = 0; i < on; i++)
        undo[3 + i] = old[i];
    sysmem_freeptr(old);
    // Recorded without a match, so each edit keeps its own pair of calls. The undo side is built
    // from the old value, while the do side is the message exactly as it came in.
    jpatchercontroller_record(x, UNDOABLE_UNDO, s, (long)undo.size(), undo.data());
    jpatchercontroller_record(x, UNDOABLE_DO, s, argc, argv);
    jpatchercontroller_endtransaction(x);
    return 0;
}

long jpatchercontroller_setparameterattr(_jpatchercontroller *x, symbol *name, symbol *attr, long n, atom *values)
{
    std::vector<atom> av(3 + (size_t)(n > 0 ? n : 0));
    // The same layout setparameterattr_imp unpacks: name, attribute, count, values.
    atom_setsym(&av[0], name), atom_setsym(&av[1], attr), atom_setlong(&av[2], n > 0 ? n : 0);
    for (long i = 0; i < n; i++)
        av[3 + i] = values[i];
    return jpatchercontroller_setparameterattr_imp(x, VEK_SYM("setparameterattr"), (long)av.size(), av.data());
}

void jpatchercontroller_addattributemethods(vekclass *c)
{
    // All flag messages share one handler, which finds its row again from the message symbol. A
    // new row in kFlags is therefore registered without any change here.
    for (const auto &f : kFlags)
        class_addmethod(c, (method)jpatchercontroller_flagedit_imp, f.message, ATOM_GIMME, 0);
    const struct {
        const char *name;
        method fn;
    } lists[] = {
        {"setpatcherattr", (method)jpatchercontroller_setpatcherattr_imp},
        {"setglobalattr", (method)jpatchercontroller_setglobalattr_imp},
        {"setparameterattr", (method)jpatchercontroller_setparameterattr_imp},
        {"adddependency", (method)no_dependency_edit},
        {"setdependency", (method)no_dependency_edit},
        {"removedependency", (method)no_dependency_edit},
        {"restoredependencies", (method)no_dependency_edit},
    };
    for (const auto &l : lists)
        class_addmethod(c, l.fn, l.name, ATOM_GIMME, 0);
}

VEK_END_C

void jpatchercontroller_setattr_objects(_jpatchercontroller *controller, long count, object **items, symbol *name,
                                        long argc, atom *argv)
{
    // With no controller the attribute is set directly on each valid object and there is no undo
    // step.
    if (!controller) {
        for (long i = 0; i < count; i++)
            if (object_valid(items[i]))
                object_attr_setvalueof(items[i], name, argc, argv);
        return;
    }
    std::vector<atom> targets((size_t)count);
    for (long i = 0; i < count; i++)
        atom_setobj(&targets[i], items[i]);
    // Mode -1 changes values only. An empty item list is turned down by setattr_imp, which
    // requires at least one target.
    jpatchercontroller_setattr(controller, count, targets.data(), name, -1, argc, argv);
}

// A null controller is allowed: dictionary_setattrs then sets the attributes straight on the
// objects. The items are wrapped as object atoms because that path reads them as such.
void jpatchercontroller_dictionary_setattr_objects(_jpatchercontroller *controller, long count, object **items,
                                                   symbol *prefix, _dictionary *d)
{
    std::vector<atom> targets((size_t)count);
    for (long i = 0; i < count; i++)
        atom_setobj(&targets[i], items[i]);
    dictionary_setattrs(controller, prefix, d, -1, count, targets.data());
}

void jpatchercontroller_setpatcherattr_of(_jpatchercontroller *controller, void *patcher, symbol *name, long argc,
                                          atom *argv)
{
    // With a controller the edit goes to the controller's own patcher and can be undone; the
    // patcher argument is used only when there is none.
    if (controller)
        jpatchercontroller_setpatcherattr(controller, name, argc, argv);
    else
        object_attr_setvalueof(patcher, name, argc, argv);
}
