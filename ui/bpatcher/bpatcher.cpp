/* The embedded patcher box (see the header): creation, loading by name,
 * holding and exchanging the patcher, embedding, saving and reloading. */
#include "ui/bpatcher/bpatcher_internal.h"
#include "graphics/colorattr.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/time/defer.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "ui/patcherview/boxhittest.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Keeps one patcher inside a box of another patcher. Loads by name, embedded dictionaries and the
// empty patcher made by set_embed all end in bpatcher_setpatcher, which lets the old patcher go,
// gives the box the new one's inlets and outlets, rebuilds the contained views and puts the
// parent's cords back. During construction x->ready holds such work off until the attributes are
// read; later changes to the name or arguments come in through bpatcher_notify. While a patcher is
// built, the symbols "#P" and "#B" point to the parent and the box, so that binding has to end
// with the load.
vekclass *s_class;
constexpr t_fourcc kJson = VEK_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kTvkd = VEK_FOURCC('t', 'v', 'k', 'd');

symbol *none() { return VEK_SYM("<none>"); }
bool named(symbol *s) { return bpatcher_named(s); }

/* Binds a symbol's thing for a scope, restoring it afterwards. */
struct binding {
    // Declared before "saved", because the constructor reads s->thing to initialise that member.
    symbol *s;
    void *saved;
    binding(const char *name, void *value) : s(gensym(name)), saved(s->thing) { s->thing = (object *)value; }
    // Two bindings in one scope unwind in reverse order, and a nested load that binds the same
    // symbol hands the outer value back when it ends.
    ~binding() { s->thing = (object *)saved; }
};

_jpatcher *parent_of(t_bpatcher *x) { return (_jpatcher *)jbox_get_patcher(&x->box); }

// With rebuild false the contained views are freed, which callers do before they give up the
// patcher those views show.
void tell_views(t_bpatcher *x, bool rebuild)
{
    if (rebuild)
        bpatcher_rebuildcontainedviews(x);
    else
        bpatcher_freecontainedviews(x);
}

/* The parent's cords to and from the box, as records, taken away with
 * the patcher they reach; put back once the box holds the next one. */
struct bagged_cords {
    _jpatcher *parent = nullptr;
    long count = 0;
    atom *records = nullptr;
    // Fills the records from the parent, then frees the lines the parent reports as semiconnected
    // for this box. Without a parent, or with no cords, count stays 0 and restore has nothing to
    // put back.
    void take(t_bpatcher *x)
    {
        parent = parent_of(x);
        if (!parent || jpatcher_baglines(parent, &x->box, &count, &records) != VEK_ERR_NONE || !count)
            return;
        atom b;
        atom_setobj(&b, &x->box);
        long n = 0;
        atom *lines = nullptr;
        if (jpatcher_getsemiconnectedlines(parent, 1, &b, &n, &lines) == VEK_ERR_NONE)
            for (long i = 0; i < n; i++)
                object_free(atom_getobj(lines + i));
        sysmem_freeptr(lines);
    }
    // Also the cleanup: the records are owned here and freed whether or not they were put back.
    // Clearing parent first, as drop_patcher does, therefore discards the cords without leaking
    // the records.
    void restore()
    {
        if (parent && count)
            jpatcher_restorelines(parent, count, records);
        for (long i = 0; i < count; i++)
            object_free(atom_getobj(records + i));
        sysmem_freeptr(records);
        count = 0;
        records = nullptr;
    }
};

/* Frees the held patcher and, when "extract" took it out of a file's
 * patcher, that patcher too (spared: the one about to be held). */
void free_content(_jpatcher *held, _jpatcher *source, void *spared = nullptr)
{
    // The held patcher goes before its source. They are separate objects by then, since
    // extract_from empties the inner box, so freeing one does not free the other.
    if (held && (void *)held != spared)
        object_free(held);
    if (source && (void *)source != spared)
        object_free(source);
}

// Leaves the box empty with inlets of its own. The fields are cleared before free_content runs, so
// anything that looks at x->patcher while the patcher is being freed finds null.
void drop_patcher(t_bpatcher *x)
{
    bagged_cords cords; /* the cords went with the inlets and outlets: none come back */
    cords.take(x);
    cords.parent = nullptr;
    cords.restore();
    _jpatcher *held = x->patcher, *source = x->source;
    x->patcher = nullptr;
    x->source = nullptr;
    x->loaded = 0;
    // Points the box back at itself before the patcher that supplied its inlets and outlets is
    // freed.
    jbox_setinlet(&x->box, x);
    free_content(held, source);
}

// Can be called on an empty box: it then only resets b_object and the loaded flag. Views go before
// the patcher they show.
void unload(t_bpatcher *x)
{
    if (x->patcher) {
        tell_views(x, false);
        drop_patcher(x);
    }
    x->box.b_object = (object *)x;
    x->loaded = 0;
}

/* The inner patcher of the first embedded bpatcher in p, which the box
 * then shows at that box's size; null when p holds none. */
_jpatcher *extract_from(t_bpatcher *x, _jpatcher *p)
{
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b)) {
        if (object_classname(b) != VEK_SYM("bpatcher"))
            continue;
        auto *inner = (t_bpatcher *)b;
        // Boxes that refer to a file, or are embedded but empty, are passed over; the search goes
        // on to the next box and does not descend into nested patchers.
        if (!inner || !inner->embed || !inner->patcher)
            continue;
        _rect mine, theirs;
        jbox_get_patching_rect(&x->box, &mine);
        jbox_get_patching_rect(b, &theirs);
        // Only the size is taken, the position stays: a box at 10, 20 sized 128 by 128 that meets
        // an inner box of 300 by 200 ends at 10, 20 sized 300 by 200.
        mine.width = theirs.width, mine.height = theirs.height;
        jbox_set_patching_rect(&x->box, &mine);
        // The presentation size is copied only when the inner box is itself in presentation.
        if (jbox_get_presentation(b)) {
            jbox_get_presentation_rect(&x->box, &mine);
            jbox_get_presentation_rect(b, &theirs);
            mine.width = theirs.width, mine.height = theirs.height;
            jbox_set_presentation_rect(&x->box, &mine);
        }
        _jpatcher *held = inner->patcher;
        tell_views(inner, false);
        // The inner box must forget the patcher before its own patcher, now the source, is freed
        // later; otherwise both would free the same object.
        inner->patcher = nullptr;
        inner->loaded = 0;
        jbox_setinlet(&inner->box, inner);
        /* the patcher leaves its box: the next box may take it in */
        object_attr_setchar(held, VEK_SYM("editedabstraction"), 1);
        return held;
    }
    return nullptr;
}

} // namespace

/* ---- holding a patcher ---- */

void bpatcher_setpatcher(t_bpatcher *x, void *p)
{
    // Setting the patcher already held changes nothing. A null p is not caught here, so it still
    // reaches unload even when the box is empty.
    if (p && p == (void *)x->patcher)
        return;
    // Null is the ordinary way to empty the box and is silent; only a non-null object that is no
    // patcher is reported.
    if (!p || !jpatcher_is_patcher(p)) {
        unload(x);
        if (p)
            object_error((object *)x, "what was loaded is not a patcher!");
        return;
    }
    bagged_cords cords;
    if (x->patcher) {
        // Cords are recorded while the old patcher still supplies the inlets and outlets they
        // connect to.
        cords.take(x);
        tell_views(x, false);
        _jpatcher *old = x->patcher, *oldsource = x->source;
        x->patcher = nullptr;
        x->source = nullptr;
        jbox_setinlet(&x->box, x);
        // p is spared because it can be the old source: the extracted inner patcher is then freed
        // while the file's patcher stays alive as the new content.
        free_content(old, oldsource, p);
    }
    _jpatcher *held = (_jpatcher *)p;
    // When no embedded bpatcher is found, the file's own patcher is held and x->source stays null.
    if (x->extract)
        if (_jpatcher *inner = extract_from(x, held)) {
            x->source = held;
            held = inner;
        }
    x->patcher = held;
    x->loaded = 1;
    const char wasedited = object_attr_getchar(held, VEK_SYM("editedabstraction"));
    jbox_setinlet(&x->box, held); /* the patcher's "imbed": its inlet and outlet boxes make the box's */
    // extract_from marked the inner patcher as edited when it left its box. The mark is cleared
    // here, or edited() would be true for a freshly loaded box and a change of arguments would
    // only show a message instead of reloading.
    if (x->source)
        object_attr_setchar(held, VEK_SYM("editedabstraction"), 0);
    (void)wasedited;
    if (x->embed) {
        atom a;
        atom_setsym(&a, VEK_SYM("bpatcher"));
        object_method_typed(held, VEK_SYM("patcher"), 1, &a, nullptr);
    }
    tell_views(x, true);
    if (x->embed)
        x->classset = 0;
    else {
        // Only a patcher that is not embedded gets "setclass"; set_embed sends "clearclass" when
        // such a box becomes embedded later.
        x->classset = 1;
        object_method(held, VEK_SYM("setclass"));
    }
    // An embedded patcher keeps the name but gets path 0, so it is not tied to the folder of a
    // file.
    if (named(x->name))
        jpatcher_filename(held, x->name->name, x->embed ? 0 : x->path);
    // Last, because the cords attach to inlets and outlets that exist only since jbox_setinlet
    // took in the new patcher.
    cords.restore();
}

/* ---- loading ---- */

namespace {

/* "#0" and the box's arguments, padded as the loader pads a load by name. */
std::vector<atom> padded_args(t_bpatcher *x)
{
    long n = 0;
    atom *first = nullptr;
    // Called with no arguments of its own, argpad supplies the leading "#0" atom; just that first
    // atom is kept and the block is freed.
    argpad(0, nullptr, &n, &first);
    std::vector<atom> out(first, first + 1);
    sysmem_freeptr(first);
    long count = x->argc;
    // A single empty symbol counts as no arguments at all, so the patcher sees zeros rather than
    // an empty word.
    if (count == 1 && atom_gettype(x->argv) == ATOM_SYM && atom_getsym(x->argv) == VEK_SYM(""))
        count = 0;
    out.insert(out.end(), x->argv, x->argv + count);
    // Filled with integer zeros up to ten atoms: two arguments give "#0", the two, and seven
    // zeros. Longer lists are not cut, so the result can hold more than ten.
    while (out.size() < 10) {
        atom zero;
        atom_setlong(&zero, 0);
        out.push_back(zero);
    }
    return out;
}

// Loads without touching the box's fields; the caller passes the result, which may be null, to
// bpatcher_setpatcher.
void *load_file(t_bpatcher *x, const char *name, short path, t_fourcc type)
{
    std::vector<atom> args = padded_args(x);
    // The earlier value is kept rather than assuming 0, because the patcher being loaded can hold
    // bpatchers that come through here again; an inner load must not switch the setting off for
    // the outer one.
    const long hidden = jpatcher_get_dontshowsubpatcher();
    jpatcher_set_dontshowsubpatcher(nullptr, 1);
    void *o = nullptr;
    {
        // The inner scope ends both bindings as soon as the load returns.
        binding P("#P", parent_of(x)), B("#B", x);
        o = lowload_type(name, path, type, (short)args.size(), args.data(), 1);
    }
    jpatcher_set_dontshowsubpatcher(nullptr, hidden);
    return o;
}

// Finds a patcher file by name and fills in path and type. The name is an in-out buffer that must
// hold VEK_PATH_MAX characters, since a match without the suffix is written back into it.
bool locate(char *name, short *path, t_fourcc *type)
{
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 1, &ntypes);
    // The name is tried as given first, so stripping a suffix is only a second attempt.
    if (locatefile_extended(name, path, type, types, ntypes) == 0)
        return true;
    char stripped[VEK_PATH_MAX];
    std::strncpy(stripped, name, sizeof stripped - 1);
    stripped[sizeof stripped - 1] = 0;
    // At most the first three types in the list are considered as suffixes to strip, but the
    // search that follows accepts every type in the list.
    if (fileformat_stripsuffix(stripped, types, ntypes < 3 ? ntypes : 3) &&
        locatefile_extended(stripped, path, type, types, ntypes) == 0) {
        std::strcpy(name, stripped);
        return true;
    }
    return false;
}

} // namespace

// Empties the box when the name is missing or not found, otherwise loads the file and hands it to
// bpatcher_setpatcher. With undo set, the present content is saved first so that the parent's undo
// can bring it back.
void bpatcher_doreplace(t_bpatcher *x, symbol *name, bool undo)
{
    _jpatcher *parent = parent_of(x);
    if (x->patcher) {
        tell_views(x, false);
        auto *controller = parent ? (_jpatchercontroller *)jpatcher_get_controller(parent) : nullptr;
        // The state is recorded only inside a transaction already open on the parent's controller.
        // It has to happen here, while x->patcher is still the old one, because the value comes
        // from get_patcherdictionary.
        if (undo && controller && jpatchercontroller_gettransaction(controller)) {
            atom target;
            atom_setobj(&target, &x->box);
            jpatchercontroller_saveattr(controller, UNDOABLE_UNDO, 1, &target, VEK_SYM("patcherdictionary"));
        }
    }
    if (!named(name)) {
        if (x->name != none())
            x->name = none();
        unload(x);
        return;
    }
    char found[VEK_PATH_MAX];
    std::strncpy(found, name->name, sizeof found - 1);
    found[sizeof found - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (!locate(found, &path, &type)) {
        object_error((object *)x, "bpatcher: error loading patcher %s", name->name);
        // The name attribute is left as it was, so the box still says which file it wanted.
        unload(x);
        return;
    }
    if (type != kJson && type != kTvkd) {
        std::string json = found;
        const size_t dot = json.rfind('.');
        // For a file of another type, a readable ".vekpat" file of the same name in the same
        // folder is preferred: "voice.pat" gives "voice.vekpat", and a name without a dot just
        // gets the suffix added.
        json = (dot == std::string::npos ? json : json.substr(0, dot)) + ".vekpat";
        char native[VEK_PATH_MAX];
        if (path_toabsolutesystempath(path, json.c_str(), native) == 0 && access(native, R_OK) == 0) {
            std::strncpy(found, json.c_str(), sizeof found - 1);
            type = kJson;
        }
    }
    // Loadbangs wait until the box holds the patcher and its cords are back. There is no return
    // between here and loadbang_resume; one added in between would leave them suspended.
    loadbang_suspend();
    void *o = load_file(x, found, path, type);
    if (!o)
        object_error((object *)x, "bpatcher: error loading patcher %s", name->name);
    // Written straight to the field: going through the attribute would send "attr_modified" to
    // bpatcher_notify, which would start this load again. The path and type are kept for
    // bpatcher_pupdate.
    x->name = gensym(found);
    x->path = path;
    x->filetype = type;
    // Runs for a failed load too: a null o empties the box.
    bpatcher_setpatcher(x, o);
    short parentpath = parent ? (short)object_attr_getlong(parent, VEK_SYM("vol")) : 0;
    // The second lookup is skipped when the file lies in the parent's own folder. It works on a
    // copy, since locate may rewrite its buffer and the warning still needs the found name.
    if (o && (!parent || !parentpath || parentpath != path)) {
        char again[VEK_PATH_MAX];
        std::strncpy(again, found, sizeof again - 1);
        again[sizeof again - 1] = 0;
        short p2 = 0;
        t_fourcc t2 = 0;
        if (!locate(again, &p2, &t2))
            object_warn((object *)x, "%s: patcher is not in the search path", found);
    }
    loadbang_resume();
}

// Builds a patcher from the "patcher" entry of d, or from d itself when there is no such entry. An
// entry that is not a valid object gives an empty patcher instead of a failure.
void bpatcher_fromdictionary(t_bpatcher *x, _dictionary *d)
{
    binding P("#P", parent_of(x)), B("#B", x);
    _dictionary *pd = nullptr, *made = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("patcher"), &n, &av) == VEK_ERR_NONE) {
        if (n > 0 && atom_gettype(av) == ATOM_OBJ && object_valid(atom_getobj(av)))
            pd = (_dictionary *)atom_getobj(av);
        else
            pd = made = dictionary_new();
    } else
        pd = d;
    std::vector<atom> args = padded_args(x);
    // The box's arguments travel inside the dictionary for the length of the call. They are taken
    // out again afterwards because pd may belong to the caller and must not keep them.
    dictionary_deleteentry(pd, VEK_SYM("arguments"));
    dictionary_appendatoms(pd, VEK_SYM("arguments"), (long)args.size(), args.data());
    atom a;
    atom_setobj(&a, pd);
    void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
    dictionary_deleteentry(pd, VEK_SYM("arguments"));
    if (made)
        object_free(made);
    bpatcher_setpatcher(x, p);
}

/* ---- attributes ---- */

namespace {

t_vek_err set_embed(t_bpatcher *x, void *, long ac, atom *av)
{
    // Any non-zero number counts as on, and an empty value as off.
    const char value = ac > 0 && atom_getlong(av) ? 1 : 0;
    if (value == x->embed)
        return VEK_ERR_NONE;
    x->embed = value;
    // The file name cannot be edited while the content lives in the parent.
    object_attr_setdisabled(x, VEK_SYM("name"), value);
    // During construction only the flag is stored; bpatcher_new loads the content once all
    // attributes are known.
    if (!x->ready)
        return VEK_ERR_NONE;
    // Turning embedding on for an empty box gives it a new, empty patcher to hold.
    if (value && !x->patcher) {
        binding P("#P", parent_of(x)), B("#B", x);
        _dictionary *d = dictionary_new();
        atom a;
        atom_setobj(&a, d);
        void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
        object_free(d);
        bpatcher_setpatcher(x, p);
    } else if (value) {
        // Turning it on with a patcher present keeps that patcher and only cuts it loose from its
        // file. Turning it off, in the last branch, loads the named file again with undo, or
        // empties the box when there is no name.
        x->classset = 0;
        object_method(x->patcher, VEK_SYM("clearclass"));
        jpatcher_filename(x->patcher, named(x->name) ? x->name->name : "", 0);
        } else
        bpatcher_doreplace(x, x->name, true);
    return VEK_ERR_NONE;
}

t_vek_err get_args(t_bpatcher *x, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    // The caller's buffer is used when it has room: with three arguments, room for four is reused
    // and room for two is replaced. With no arguments one atom is still allocated, so the pointer
    // handed back is not for an empty block.
    if (*ac < x->argc || !*av) {
        *av = (atom *)sysmem_newptr((long)sizeof(atom) * (x->argc > 0 ? x->argc : 1));
    }
    *ac = x->argc;
    atom_copy(x->argc, x->argv, *av);
    return VEK_ERR_NONE;
}

// Stores the arguments in the box's fixed array, cut to BPATCHER_MAX_ARGS so the copy cannot run
// past it. Nothing reloads here; bpatcher_notify decides that when the change is announced.
t_vek_err set_args(t_bpatcher *x, void *, long ac, atom *av)
{
    if (ac > BPATCHER_MAX_ARGS) {
        object_error((object *)x, "bpatcher: %ld arguments, only the first %d are kept", ac, BPATCHER_MAX_ARGS);
        ac = BPATCHER_MAX_ARGS;
    }
    x->argc = ac > 0 && av ? ac : 0;
    atom_copy(x->argc, av, x->argv);
    return VEK_ERR_NONE;
}

t_vek_err get_patcherdictionary(t_bpatcher *x, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    /* the box keeps it until the next call: callers copy what they keep */
    if (x->content)
        object_free(x->content);
    _dictionary *d = x->content = dictionary_new();
    // An empty box gives an empty dictionary, not an error.
    if (x->patcher)
        object_method(x->patcher, VEK_SYM("appendtodictionary"), d);
    if (!*av || *ac < 1)
        *av = (atom *)sysmem_newptr((long)sizeof(atom));
    *ac = 1;
    atom_setobj(*av, d);
    return VEK_ERR_NONE;
}

t_vek_err set_patcherdictionary(t_bpatcher *x, void *, long ac, atom *av)
{
    // Exactly one atom holding a live dictionary is accepted; anything else leaves the content
    // untouched.
    if (ac != 1 || atom_gettype(av) != ATOM_OBJ || !object_valid(atom_getobj(av)) ||
        object_classname(atom_getobj(av)) != VEK_SYM("dictionary"))
        return VEK_ERR_GENERIC;
    bpatcher_fromdictionary(x, (_dictionary *)atom_getobj(av));
    return VEK_ERR_NONE;
}

// Ignores the value given and keeps the setting at 1, whatever a saved box asks for.
t_vek_err ignore_viewvisibility(t_bpatcher *x, void *, long, atom *)
{
    x->viewvisibility = 1;
    return VEK_ERR_NONE;
}

// False for an empty box. An edited patcher has changes a reload would lose, so notify treats it
// much like an embedded one.
bool edited(t_bpatcher *x) { return x->patcher && object_attr_getchar(x->patcher, VEK_SYM("editedabstraction")); }

/* ---- construction ---- */

/* The second word of the box text, when it names a file. */
symbol *candidate_name(_dictionary *d)
{
    symbol *text = nullptr;
    if (dictionary_getsym(d, VEK_SYM("boxtext"), &text) != VEK_ERR_NONE || !text)
        return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text->name) != VEK_ERR_NONE)
        return nullptr;
    symbol *name = nullptr;
    if (ac >= 2) {
        char *t = nullptr;
        long size = 0;
        atom_gettext(1, av + 1, &size, &t, 0);
        // A second word that starts with "@" is an attribute, not a file: "bpatcher voice @embed
        // 1" gives "voice", while "bpatcher @embed 1" gives null.
        if (t && t[0] != '@') {
            std::string s = t;
            // Surrounding quotes are part of the text, not of the file name.
            if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
                s = s.substr(1, s.size() - 2);
            name = gensym(s.c_str());
        }
        sysmem_freeptr(t);
    }
    sysmem_freeptr(av);
    return name;
}

void *bpatcher_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    object *parent = nullptr;
    // A box can only be made inside a patcher, whose "#P" entry must be present; otherwise no
    // object is created.
    if (!d || dictionary_getobject(d, VEK_SYM("#P"), &parent) != VEK_ERR_NONE || !jpatcher_is_patcher(parent))
        return nullptr;
    auto *x = (t_bpatcher *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->argc = 0;
    // Starts from the parent's folder; a load by name replaces it with the folder of the file
    // found.
    x->path = (short)object_attr_getlong(parent, VEK_SYM("vol"));
    x->classset = 0;
    x->name = none();
    x->bgcolor[0] = x->bgcolor[1] = x->bgcolor[2] = x->bgcolor[3] = 1;
    x->views = new bpatcher_views;
    symbol *candidate = candidate_name(d);
    x->box.b_object = (object *)x;
    if (jbox_new(&x->box, BOXFLAG_NOBORDER | BOXFLAG_GROWY | BOXFLAG_GROWBOTH | 0x20000, argc, argv) !=
        VEK_ERR_NONE)
        return x;
    x->box.b_object = (object *)x;
    x->viewvisibility = 1;
    object_attr_setlong(x, VEK_SYM("useimagebuffer"), 0);
    t_atom_long extract = 0;
    if (dictionary_getlong(d, VEK_SYM("extract"), &extract) == VEK_ERR_NONE)
        x->extract = extract ? 1 : 0;
    // While this is 0, set_embed only stores its flag and bpatcher_notify returns at once, so
    // name, args and embed can arrive in any order without each one starting a load.
    x->ready = 0;
    /* the embedded document is no attribute ("patcher" names the box's parent) */
    object *embedded = nullptr;
    // The entry is taken out so that attr_dictionary_process does not see it, then the same object
    // is put back for bpatcher_fromdictionary and for the caller.
    if (dictionary_getdictionary(d, VEK_SYM("patcher"), &embedded) == VEK_ERR_NONE && embedded)
        dictionary_chuckentry(d, VEK_SYM("patcher"));
    attr_dictionary_process(x, d);
    if (embedded)
        dictionary_appenddictionary(d, VEK_SYM("patcher"), embedded);
    // A name from the attributes wins over the one in the box text.
    if (candidate && x->name == none())
        x->name = candidate;
    x->ready = 1;
    {
        binding B("#B", x);
        // Embedded content takes precedence over a file name. Undo is off for the load by name, as
        // there is no earlier content to save.
        if (embedded)
            bpatcher_fromdictionary(x, d);
        else if (named(x->name))
            bpatcher_doreplace(x, x->name, false);
    }
    jbox_ready(&x->box);
    if (x->embed) {
        /* an embedded box of the old text form: its patcher follows, and
         * "#BP pop" hands it over */
        if (!embedded) {
            x->savedBP = VEK_SYM("#BP")->thing;
            VEK_SYM("#BP")->thing = (object *)x;
            x->bound = 1;
        }
        x->classset = 0;
    }
    return x;
}

void bpatcher_free(t_bpatcher *x)
{
    // "#BP" is given back only while it still points to this box; if something else has bound it
    // since, that binding is left alone.
    if (x->bound && VEK_SYM("#BP")->thing == (object *)x)
        VEK_SYM("#BP")->thing = (object *)x->savedBP;
    if (x->patcher) {
        tell_views(x, false);
        _jpatcher *held = x->patcher, *source = x->source;
        x->patcher = x->source = nullptr;
        x->box.b_object = (object *)x;
        // The inlets and outlets came from the held patcher, so the box forgets them before the
        // patcher is freed and before jbox_free runs.
        x->box.b_ob.o_inlet = nullptr;
        x->box.b_ob.o_outlet = nullptr;
        free_content(held, source);
    }
    x->box.b_object = (object *)x;
    jbox_free(&x->box);
    if (x->content)
        object_free(x->content);
    x->content = nullptr;
    delete x->views;
    x->views = nullptr;
}

/* ---- messages ---- */

void bpatcher_replace(t_bpatcher *x, symbol *name) { bpatcher_doreplace(x, name, false); }

// Handles the box's own attribute changes and the "dirty" state of the held patcher, then passes
// the message to jbox_notify. A change of viewvisibility is the exception: it stops here.
void *bpatcher_notify(t_bpatcher *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (!x->ready)
        return nullptr;
    if (sender == x && msg == VEK_SYM("attr_modified") && data) {
        symbol *attr = attr_getname(data);
        // The name field already holds the new value when this arrives. Undo is asked for only
        // when the old content is embedded or edited, as a plain file can simply be loaded again.
        if (attr == VEK_SYM("name"))
            bpatcher_doreplace(x, x->name, x->embed || edited(x));
        else if (attr == VEK_SYM("args")) {
            // Reloading for new arguments would throw away embedded or edited content, so the user
            // gets a message instead and the arguments wait for the next load.
            if (x->embed || edited(x))
                vekcore_object_error_obtrusive((object *)x, "%s",
                                               gensym_tr("args will be updated when patcher is reloaded")->name);
            else
                bpatcher_doreplace(x, x->name, false);
        } else if (attr == VEK_SYM("viewvisibility"))
            return nullptr;
        else if (attr == VEK_SYM("bgcolor"))
            object_attr_touch(x, VEK_SYM("bgmode"));
        else if (attr == VEK_SYM("offset"))
            bpatcher_scrollcontainedviews(x);
    } else if (msg == VEK_SYM("attr_modified") && data && x->patcher && attr_getname(data) == VEK_SYM("dirty")) {
        const long dirty = jpatcher_get_dirty(x->patcher);
        // With unsaved changes inside, neither the arguments nor the name can be edited, as both
        // would reload over them. Once clean, the name stays disabled if the box is embedded.
        object_attr_setdisabled(x, VEK_SYM("args"), dirty);
        object_attr_setdisabled(x, VEK_SYM("name"), dirty || x->embed);
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// A box that is not embedded writes no content here; its saved name is enough to load the file
// again.
void bpatcher_jsave(t_bpatcher *x, _dictionary *d)
{
    if (x->embed && x->patcher)
        object_method(x->patcher, VEK_SYM("appendtodictionary"), d);
}

/* The held patcher's file changed on disk (its watcher tells it, and it
 * tells its box): loaded again unless embedded. */
void bpatcher_pupdate(t_bpatcher *x, void *, void *)
{
    // Embedded content does not follow the file, and a box without a patcher or name has nothing
    // to reload.
    if (x->embed || !x->patcher || !named(x->name))
        return;
    loadbang_suspend();
    void *o = nullptr;
    {
        binding P("#P", parent_of(x)), B("#B", x);
        // With "extract" the file's patcher is the source, not the inner one shown, so the message
        // goes to the outer patcher.
        object_method(x->source ? x->source : x->patcher, VEK_SYM("preparetofree"));
    }
    // Uses the path and type stored by bpatcher_doreplace, so the same file is read without a new
    // search. The old patcher is still held at this point and is freed by bpatcher_setpatcher,
    // even when the load failed.
    o = load_file(x, x->name->name, x->path, x->filetype);
    if (!o)
        object_error((object *)x, "bpatcher: error loading patcher %s", x->name->name);
    tell_views(x, false);
    bpatcher_setpatcher(x, o);
    loadbang_resume();
}

void bpatcher_setpatcher_msg(t_bpatcher *x, void *p) { bpatcher_setpatcher(x, p); }

// Reports the file name, or the class name when the box has none.
void bpatcher_pname(t_bpatcher *x, symbol **out)
{
    if (out)
        *out = named(x->name) ? x->name : VEK_SYM("bpatcher");
}

// A drop goes to the held patcher only when the flag is set and there is one; otherwise the box
// itself is the target.
void *bpatcher_dragtarget(t_bpatcher *x, long flag) { return flag && x->patcher ? (void *)x->patcher : (void *)x; }

void *bpatcher_candisplayview(t_bpatcher *) { return (void *)1; }

void *bpatcher_hideobjecttransforms(t_bpatcher *) { return (void *)1; }

void *bpatcher_defaultvisibility(t_bpatcher *) { return (void *)1; }

void bpatcher_getmenuclassname(t_bpatcher *, symbol **out)
{
    if (out)
        *out = VEK_SYM("bpatcher");
}

long bpatcher_hittest(t_bpatcher *x, void *, double, double)
{
    // The click passes through only when the box is empty and clickthrough is on. A box with a
    // patcher reports a hit even with clickthrough set; the point is not looked at.
    return x->patcher || !x->clickthrough ? 1 : 0;
}

} // namespace

void bpatcher_openwindow(_jpatcher *patcher)
{
    if (!patcher)
        return;
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, VEK_SYM("jwind"));
    if (object *view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 1, a))
        object_method(view, VEK_SYM("vis"));
}

bool bpatcher_named(symbol *s) { return s && s != VEK_SYM("<none>") && s->name[0]; }

namespace {

void bpatcher_editobject(t_bpatcher *x) { bpatcher_openwindow(x->patcher); }

// Opens the held patcher in its own window, but only when the hit test in the contained view gives
// 0; a double click on something inside has no effect here.
void bpatcher_mousedoubleclick(t_bpatcher *x, object *view, double px, double py, long)
{
    object *inner = (object *)jbpatcher_containedview(x, view);
    if (!x->patcher || !inner)
        return;
    long result = 0, index = 0;
    _jbox *hit = nullptr;
    // The view offset is subtracted to get from the box to the patcher: at px 50 with an x offset
    // of -20 the test is made at 70.
    jpatcher_hittest(x->patcher, inner, &result, &hit, &index, px - x->offset[0], py - x->offset[1]);
    if (result == 0)
        bpatcher_openwindow(x->patcher);
}

// Adds a char field as an on/off attribute with a translated label, saved with the box unless the
// caller says otherwise.
void add_flag_attr(vekclass *c, const char *name, size_t offset, const char *label, bool save = true)
{
    class_addattr(c, attr_offset_new(name, VEK_SYM("char"), 0, nullptr, nullptr, (long)offset));
    class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "onoff");
    atom a;
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, name, "label", VEK_SYM("symbol"), 0, 1, &a);
    if (save)
        class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
}

void label(vekclass *c, const char *name, const char *text)
{
    atom a;
    atom_setsym(&a, gensym_tr(text));
    class_attr_addattr_atoms(c, name, "label", VEK_SYM("symbol"), 0, 1, &a);
}

} // namespace

VEK_BEGIN_C

void jbpatcher_initclass(void)
{
    // Both entry points lead here, so a second call must not register the class again.
    if (s_class)
        return;
    VEK_SYM("clickthrough");
    vekclass *c = class_new("bpatcher", (method)bpatcher_new, (method)bpatcher_free, sizeof(t_bpatcher), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    class_setnoinlet(c, 1);
    jbox_initclass(c, BOXFLAG_CONTAININGVIEW);
    symbol *patcherCat = gensym_tr("Patcher");
    atom cat;
    atom_setsym(&cat, patcherCat);

    // Without a setter the value goes straight into the field, and the loading is done by
    // bpatcher_notify. "embed" below has a setter, because its work depends on the value it
    // replaces.
    class_addattr(c, attr_offset_new("name", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_bpatcher, name)));
    class_attr_addattr_parse(c, "name", "default", VEK_SYM("atom"), 0, "<none>");
    label(c, "name", "Patcher File");
    class_attr_addattr_parse(c, "name", "style", VEK_SYM("symbol"), 0, "patcher");
    for (const char *k : {"save", "basic"})
        class_attr_addattr_parse(c, "name", k, VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "order", VEK_SYM("long"), 0, "1");

    // Count and atoms are separate fields, so both offsets are given, and the accessors keep the
    // count within the array.
    class_addattr(c, attr_offset_array_new("args", VEK_SYM("atom"), BPATCHER_MAX_ARGS, 0, (method)get_args,
                                           (method)set_args, (long)offsetof(t_bpatcher, argc),
                                           (long)offsetof(t_bpatcher, argv)));
    label(c, "args", "Argument(s)");
    class_attr_addattr_parse(c, "args", "style", VEK_SYM("symbol"), 0, "text_large");
    class_attr_addattr_parse(c, "args", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "args", "order", VEK_SYM("long"), 0, "2");

    class_addattr(c, attr_offset_new("embed", VEK_SYM("char"), 0, nullptr, (method)set_embed,
                                     (long)offsetof(t_bpatcher, embed)));
    class_attr_addattr_parse(c, "embed", "default", VEK_SYM("atom"), 0, "0");
    label(c, "embed", "Embed Patcher in Parent");
    class_attr_addattr_parse(c, "embed", "style", VEK_SYM("symbol"), 0, "onoff");
    for (const char *k : {"save", "basic"})
        class_attr_addattr_parse(c, "embed", k, VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "embed", "order", VEK_SYM("long"), 0, "3");
    for (const char *k : {"name", "args", "embed"})
        class_attr_addattr_atoms(c, k, "category", VEK_SYM("symbol"), 0, 1, &cat);

    class_addattr(c, attr_offset_array_new("bgcolor", VEK_SYM("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, -1, (long)offsetof(t_bpatcher, bgcolor)));
    label(c, "bgcolor", "Background Color");
    class_attr_addattr_parse(c, "bgcolor", "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgcolor", "default", VEK_SYM("atom"), 0, "1. 1. 1. 1.");
    atom colour;
    atom_setsym(&colour, gensym_tr("Color"));
    class_attr_addattr_atoms(c, "bgcolor", "category", VEK_SYM("symbol"), 0, 1, &colour);
    for (const char *k : {"save", "paint"})
        class_attr_addattr_parse(c, "bgcolor", k, VEK_SYM("long"), 0, "1");

    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 128. 128.");
    // No field lies behind this attribute: reading builds a dictionary from the held patcher and
    // writing builds a patcher from one. That is how undo in bpatcher_doreplace saves and restores
    // the content.
    class_addattr(c, attribute_new("patcherdictionary", VEK_SYM("object"), 0, (method)get_patcherdictionary,
                                   (method)set_patcherdictionary));
    class_attr_addattr_parse(c, "patcherdictionary", "invisible", VEK_SYM("long"), 0, "1");
    class_addattr(c, attr_offset_new("extract", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_bpatcher, extract)));
    class_attr_addattr_parse(c, "extract", "invisible", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "extract", "save", VEK_SYM("long"), 0, "1");

    /* the box-view settings the view holder reads */
    class_addattr(c, attr_offset_new("viewvisibility", VEK_SYM("char"), 0, nullptr, (method)ignore_viewvisibility,
                                     (long)offsetof(t_bpatcher, viewvisibility)));
    class_attr_addattr_parse(c, "viewvisibility", "invisible", VEK_SYM("long"), 0, "1");
    add_flag_attr(c, "border", offsetof(t_bpatcher, border), "Border");
    add_flag_attr(c, "clickthrough", offsetof(t_bpatcher, clickthrough), "Ignore Click on Empty Spot");
    add_flag_attr(c, "lockeddragscroll", offsetof(t_bpatcher, lockeddragscroll), "Enable Drag-Scrolling when Locked");
    class_addattr(c, attr_offset_array_new("offset", VEK_SYM("float64"), 2, 0, nullptr, nullptr, -1,
                                           (long)offsetof(t_bpatcher, offset)));
    label(c, "offset", "View Offset");
    class_attr_addattr_parse(c, "offset", "save", VEK_SYM("long"), 0, "1");
    for (const char *k : {"border", "clickthrough", "lockeddragscroll", "offset"}) {
        atom b;
        atom_setsym(&b, gensym_tr("Behavior"));
        class_attr_addattr_atoms(c, k, "category", VEK_SYM("symbol"), 0, 1, &b);
    }
    class_attr_addattr_parse(c, "border", "paint", VEK_SYM("long"), 0, "1");

    class_addmethod(c, (method)bpatcher_replace, "replace", ATOM_SYM, 0L);
    class_addmethod(c, (method)bpatcher_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_jsave, "jsave", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_pupdate, "pupdate", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_setpatcher_msg, "setpatcher", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_pname, "pname", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_dragtarget, "dragtarget", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_editobject, "editobject", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_candisplayview, "candisplayview", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_getmenuclassname, "getmenuclassname", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_hideobjecttransforms, "hideobjecttransforms", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_mousedoubleclick, "mousedoubleclick", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_hittest, "hittest", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_defaultvisibility, "defaultvisibility", ATOM_CANT, 0L);
    bpatcher_view_messages(c);
    bpatcher_transform_messages(c);
    bpatcher_menu_messages(c);
    class_register(VEK_SYM("box"), c);
    // Set last, once every attribute and method is in place; bpatcher_new allocates from it.
    s_class = c;
}

// Null for a null box, for a box of another class and for an empty bpatcher, so the class is
// checked before the cast. With "extract" this is the inner patcher, not the one loaded from the
// file.
_jpatcher *jbpatcher_getpatcher(void *box)
{
    return box && object_classname(box) == VEK_SYM("bpatcher") ? ((t_bpatcher *)box)->patcher : nullptr;
}

void vekbpatcher_init(void) { jbpatcher_initclass(); }

VEK_END_C
