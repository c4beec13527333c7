/* Boxes in a patcher: ids, lookup by id, object and scripting name, the
 * class factory, making boxes from dictionaries and box text, removing
 * them, showing the patcher, and the accessors that read the patcher by
 * attribute.
 *
 * Box ids are "obj-N" (or "obj-<prefix>-N") from the patcher's counter; the
 * id table is a cache of the box list, so a lookup that misses searches the
 * list and enters what it finds. */
#include "patcher/jnewobj.h"
#include "patcher/patcher_private.h"

#include "kernel/data/dicttext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {


// Makes, finds, names and removes the boxes of a patcher. Requests given as a record, as box text
// or as a format string all end in jpatcher_newobject, which binds "#P", the default path and the
// loadbang state around the making and puts them back afterwards. Lookups by id, name or object
// lead to the same box pointers, and removal turns whatever names a box into such a pointer before
// freeing it. New ids and unique names are found by trying candidates against those lookups, so
// neither reserves anything until a box takes it.
long s_iterating; /* nesting of walks over some patcher's box list */

/* A kernel hash table keeps its slot count, so the patcher's name table
 * is rebuilt larger as it fills: lookups stay constant-time in a
 * patcher of any size. Entries are references; moving them frees nothing. */
void roomier(_hashtab **table)
{
    if (!*table)
        return;
    long size = hashtab_getsize(*table);
    // The table grows once it holds more than two entries a slot. With 11 slots the 23rd entry
    // does it, and 4 * 23 + 1 = 93 slots are asked for, so the next growth is far off.
    if (size <= 2 * hashtab_getslotcount(*table))
        return;
    _hashtab *bigger = hashtab_new(4 * size + 1);
    if (!bigger)
        return;
    hashtab_flags(bigger, HASHTAB_FLAG_REFERENCE);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(*table, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *v = nullptr;
        long flags = 0;
        // Each entry keeps its own flags, with the reference flag added, so the new table does not
        // come to own the boxes.
        if (hashtab_lookupflags(*table, keys[i], &v, &flags) == VEK_ERR_NONE)
            hashtab_storeflags(bigger, keys[i], v, flags | HASHTAB_FLAG_REFERENCE);
    }
    sysmem_freeptr(keys);
    // The caller's pointer is replaced here, so a copy of the old table pointer taken before the
    // call must not be used after it.
    hashtab_chuck(*table);
    *table = bigger;
}

struct match_call {
    bool (*match)(_jbox *, void *);
    void *arg;
};

// Adapts a typed test to the list's search callback: 1 ends the search at this item, and a null
// item counts as no match.
long match_one(void *item, void *arg)
{
    match_call *m = (match_call *)arg;
    return item && m->match((_jbox *)item, m->arg) ? 1 : 0;
}

_jbox *find_in_list(_jpatcher *x, bool (*match)(_jbox *, void *), void *arg)
{
    match_call m = {match, arg};
    void *found = nullptr;
    linklist_findfirst(x->p_boxes, &found, match_one, &m);
    return (_jbox *)found;
}

bool id_matches(_jbox *b, void *key) { return b->b_idkey == *(t_ptr_uint *)key; }
// Compares addresses only and reads nothing through o, so a box is found by itself or by the
// object it wraps.
bool object_matches(_jbox *b, void *o) { return (void *)b == o || (void *)b->b_object == o; }

// Looks at the first atom only. A missing key, an empty value and a value of another type all give
// null, so callers need a single test.
symbol *dict_sym(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE || n < 1 || av->a_type != ATOM_SYM)
        return nullptr;
    return av->a_w.w_sym;
}

// The dictionary returned still belongs to d: it must not be freed, nor used once its entry is
// deleted. The class is checked before the cast because an object atom can hold any object.
_dictionary *dict_dict(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE || n < 1 || av->a_type != ATOM_OBJ)
        return nullptr;
    object *o = av->a_w.w_obj;
    return object_valid(o) && object_classname(o) == VEK_SYM("dictionary") ? (_dictionary *)o : nullptr;
}

/* A placeholder for a missing class, at the record's "patching_position"
 * with the standard size when it gives no rectangle. */
void *make_placeholder(_jpatcher *x, symbol *name, _dictionary *d)
{
    long n = 0;
    atom *av = nullptr;
    // A rectangle already in the record wins over the position. Otherwise a position of 30 40
    // becomes the rectangle 30 40 100 20, written into d itself.
    if (!dictionary_hasentry(d, VEK_SYM("patching_rect")) &&
        dictionary_getatoms(d, VEK_SYM("patching_position"), &n, &av) == VEK_ERR_NONE && n >= 2) {
        atom r[4];
        r[0] = av[0], r[1] = av[1];
        atom_setfloat(r + 2, 100);
        atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, VEK_SYM("patching_rect"), 4, r);
    }
    return jpatcher_makejuibogus(x, name, d);
}

/* Makes the object of a box dictionary: a box class gets the dictionary
 * with "#P" in it, a standard box object its wrapper box, any other class
 * the patcher and the dictionary (a result that is no box cannot stand in
 * the patcher and is given up for a placeholder). */
void *make_from_dictionary(_jpatcher *x, _dictionary *d)
{
    symbol *name = dict_sym(d, "vekclass");
    if (!name)
        return nullptr;
    symbol *ns = x->p_classnamespace ? x->p_classnamespace : VEK_SYM("box");
    vekclass *c = class_findbyname_casefree(ns, name);
    void *o = nullptr;
    if (c && (class_is_box(c) || jstdbox_wraps(c))) {
        bool wrap = !class_is_box(c);
        atom da;
        // The entry is marked as not to be freed because the dictionary only lends the patcher to
        // the constructor; owning it would free the patcher along with the record.
        dictionary_appendobject_flags(d, VEK_SYM("#P"), (object *)x, DICTIONARY_FLAG_NOFREE);
        if (wrap)
            dictionary_appendsym(d, VEK_SYM("realclass"), class_nameget(c));
        atom_setobj(&da, d);
        o = wrap ? object_new_typed(VEK_SYM("nobox"), VEK_SYM("stdbox"), 1, &da)
                 : object_new_typed(ns, class_nameget(c), 1, &da);
        // Taken out without freeing, so that the record does not keep a pointer to the patcher
        // after the box is made.
        dictionary_chuckentry(d, VEK_SYM("#P"));
        if (wrap)
            dictionary_deleteentry(d, VEK_SYM("realclass"));
        // Entries held under "replaced_args" after construction are copied up into d, each under
        // its own key, and the holder is then removed.
        if (_dictionary *replaced = dict_dict(d, "replaced_args")) {
            long n = 0;
            symbol **keys = nullptr;
            if (dictionary_getkeys_ordered(replaced, &n, &keys) == VEK_ERR_NONE) {
                for (long i = 0; i < n; i++) {
                    long ac = 0;
                    atom *av = nullptr;
                    if (dictionary_getatoms(replaced, keys[i], &ac, &av) == VEK_ERR_NONE)
                        dictionary_appendatoms(d, keys[i], ac, av);
                }
                dictionary_freekeys(replaced, n, keys);
            }
            // This must follow the copying and the release of the keys, since the nested
            // dictionary belongs to d and goes with its entry.
            dictionary_deleteentry(d, VEK_SYM("replaced_args"));
        }
    } else if (c) {
        atom args[2];
        atom_setobj(args, x);
        atom_setobj(args + 1, d);
        o = object_new_typed(ns, class_nameget(c), 2, args);
        if (o && !jbox_is(o)) {
            object_free(o);
            o = nullptr;
        }
    }
    // Every failure above ends here, be it an unknown class, a constructor that gave nothing or a
    // result that was no box, so a record with a class name still leaves something in the patcher
    // when a placeholder can be made.
    if (!o)
        o = make_placeholder(x, name, d);
    // The offset moves placeholders too. With an offset of 15 15, a box at 30 40 sized 100 by 20
    // ends at 45 55 with its size unchanged.
    if (o && jbox_is(o) && (x->p_offset[0] != 0 || x->p_offset[1] != 0)) {
        _jbox *b = (_jbox *)o;
        const _rect r = jbox_patchingrect(b);
        jbox_setrect(b, VEK_SYM("patching_rect"), r.x + x->p_offset[0], r.y + x->p_offset[1], r.width, r.height);
    }
    return o;
}

/* A box made from its record, which this takes over. */
_jbox *newobject_fromrecord(_jpatcher *x, _dictionary *record)
{
    // Lets callers pass on the result of a failed parse without testing it.
    if (!record)
        return nullptr;
    _dictionary *wrap = dictionary_new();
    dictionary_appenddictionary(wrap, VEK_SYM("box"), (object *)record);
    atom a, res;
    atom_setobj(&a, wrap);
    // Set to null first because jpatcher_newobject leaves the result alone when it turns the
    // request down early, and the atom is read whatever happens.
    atom_setobj(&res, nullptr);
    jpatcher_newobject(x, VEK_SYM("newobject"), 1, &a, &res);
    // Frees the record along with its wrapper, so the caller must not touch the record again.
    object_free(wrap);
    void *o = atom_getobj(&res);
    return jbox_is(o) ? (_jbox *)o : nullptr;
}

} // namespace

// One count serves all patchers and the argument is not looked at: a walk over one patcher's boxes
// makes this true for every patcher.
bool jpatcher_iterating(_jpatcher *) { return s_iterating > 0; }
// Needs a matching jpatcher_iterate_end on every way out of the walk; one left out keeps
// jpatcher_iterating true from then on.
void jpatcher_iterate_begin(_jpatcher *) { s_iterating++; }
void jpatcher_iterate_end(_jpatcher *) { s_iterating--; }

// Walks the whole list at each call, so the cost grows with the number of boxes.
long jpatcher_countbgboxes_now(_jpatcher *x)
{
    long n = linklist_getsize(x->p_boxes), count = 0;
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        if (b && b->b_background)
            count++;
    }
    return count;
}

// Negative when the box is not in this patcher's list.
long jpatcher_boxindex(_jpatcher *x, _jbox *b) { return (long)linklist_objptr2index(x->p_boxes, b); }

/* Per base name, the first suffix not yet seen taken: every name below it
 * was taken when looked at, and stays so until a name is given up. */
struct jpatcher_namehints {
    std::unordered_map<symbol *, long> first;
};

// To be called when a name is given up: the next search then starts from suffix 1 again and can
// find the freed name.
void jpatcher_namehints_free(_jpatcher *x)
{
    delete x->p_namehints;
    x->p_namehints = nullptr;
}

VEK_BEGIN_C

/* ---- ids and names ---- */

_jbox *jpatcher_getboxfromidkey(_jpatcher *x, t_ptr_uint key)
{
    if (!patcher_is(x) || !key)
        return nullptr;
    if (_jbox *b = jpatcher_boxids_findkey(x, key))
        return b;
    /* linked boxes enter the table; only when the table misses some is the list searched */
    if (x->p_boxids.count >= (long)linklist_getsize(x->p_boxes))
        return nullptr;
    _jbox *found = find_in_list(x, id_matches, &key);
    if (found)
        jpatcher_boxids_add(x, found);
    return found;
}

symbol *jpatcher_newobjid(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    char text[512];
    for (;;) {
        // The counter moves on at every try, taken or not, so a number is not tried twice and the
        // loop ends. With the counter at 5 and "obj-5" in use, the result is "obj-6" and the
        // counter stands at 7.
        long n = x->p_nextboxnum++;
        if (x->p_boxidprefix && x->p_boxidprefix != VEK_SYM(""))
            std::snprintf(text, sizeof text, "obj-%s-%ld", x->p_boxidprefix->name, n);
        else
            std::snprintf(text, sizeof text, "obj-%ld", n);
        symbol *id = gensym(text);
        if (!jpatcher_getboxfromid(x, id))
            return id;
    }
}

_jbox *jpatcher_getboxfromid(_jpatcher *x, symbol *id)
{
    return id ? jpatcher_getboxfromidkey(x, jbox_idkey(id)) : nullptr;
}

_jbox *jpatcher_getjboxfromobj(_jpatcher *x, void *o)
{
    if (!patcher_is(x) || !object_valid(o))
        return nullptr;
    /* a box is its own object; a wrapped object knows its box under "#B" */
    if (jbox_is(o) && ((_jbox *)o)->b_patcher == x)
        return (_jbox *)o;
    void *held = nullptr;
    // The link is trusted only when it holds from both ends: the box found must be in this patcher
    // and must still name o as its object.
    if (object_obex_lookup(o, VEK_SYM("#B"), &held) == VEK_ERR_NONE && jbox_is(held) && ((_jbox *)held)->b_patcher == x &&
        ((_jbox *)held)->b_object == o)
        return (_jbox *)held;
    // The slow way, for an object whose "#B" entry is absent or leads elsewhere.
    return find_in_list(x, object_matches, o);
}

_jbox *jpatcher_getnamedbox(_jpatcher *x, symbol *name)
{
    void *b = nullptr;
    if (!patcher_is(x) || !name || name == VEK_SYM(""))
        return nullptr;
    // The table is enlarged on lookup, so a run of lookups such as jpatcher_uniqueboxname makes
    // pays for the rebuild once and is quick afterwards.
    roomier(&x->p_varnames);
    return hashtab_lookup(x->p_varnames, name, &b) == VEK_ERR_NONE ? (_jbox *)b : nullptr;
}

// Gives back the name itself when it is free or null. Otherwise, with "dial" and "dial[1]" taken,
// the result is "dial[2]". The name is not reserved: until a box takes it, a second call gives the
// same answer.
symbol *jpatcher_uniqueboxname(_jpatcher *x, symbol *name)
{
    if (!name || !jpatcher_getnamedbox(x, name))
        return name;
    if (!x->p_namehints)
        x->p_namehints = new jpatcher_namehints();
    // A base name seen for the first time gets 0 here, which the loop turns into a start at 1.
    long &first = x->p_namehints->first[name];
    for (long n = first > 1 ? first : 1;; n++) {
        std::string text = std::string(name->name) + "[" + std::to_string(n) + "]";
        symbol *s = gensym(text.c_str());
        if (!jpatcher_getnamedbox(x, s)) {
            // Stores n and not n + 1, because the name handed out is still free and the caller may
            // never use it.
            first = n;
            return s;
        }
    }
}

void jpatcher_appendnamechange(_jpatcher *x, symbol *oldname, symbol *newname)
{
    // Renames are recorded only while a paste state exists; at other times the call does nothing.
    if (!patcher_is(x) || !x->p_pastestate || !oldname || !newname)
        return;
    hashtab_storesym((_hashtab *)x->p_pastestate, oldname, newname);
}

// Falls back to the name it was given, so the result can be used directly whether or not the paste
// renamed that box.
symbol *jpatcher_getnamechange(_jpatcher *x, symbol *name)
{
    if (!patcher_is(x) || !x->p_pastestate || !name)
        return name;
    symbol *changed = nullptr;
    if (hashtab_lookupsym((_hashtab *)x->p_pastestate, name, &changed) == VEK_ERR_NONE && changed)
        return changed;
    return name;
}

// The offset stays in force for every box made from a dictionary until it is set again, so a
// caller that shifts a group of boxes has to put it back to 0 0.
void jpatcher_setoffset(_jpatcher *x, double dx, double dy)
{
    if (patcher_is(x))
        x->p_offset[0] = dx, x->p_offset[1] = dy;
}

void jpatcher_getoffset(_jpatcher *x, _pt *offset)
{
    // For anything but a patcher the output is left as it was, so the caller should give it a
    // value first.
    if (patcher_is(x) && offset)
        offset->x = x->p_offset[0], offset->y = x->p_offset[1];
}

void jpatcher_applytolines(_jpatcher *x, void (*fn)(_jpatchline *line, void *arg), void *arg)
{
    if (!patcher_is(x) || !fn || !x->p_lines)
        return;
    /* a copy: the function may free the cord it is given */
    long n = linklist_getsize(x->p_lines);
    if (n <= 0)
        return;
    void **lines = (void **)sysmem_newptr(n * (long)sizeof(void *));
    if (!lines)
        return;
    // The count becomes the number of cords really copied. Cords added by the function are not
    // visited.
    n = (long)linklist_makearray(x->p_lines, lines, n);
    for (long i = 0; i < n; i++) {
        /* once the list shrank, a cord may be gone: ask before touching it */
        bool shrunk = linklist_getsize(x->p_lines) != n;
        // Looking a cord up walks the list, so it is done only when the list's size differs from
        // the copy's, which keeps the ordinary pass linear.
        if (!shrunk || linklist_objptr2index(x->p_lines, lines[i]) >= 0)
            fn((_jpatchline *)lines[i], arg);
    }
    sysmem_freeptr(lines);
}

/* ---- making and removing boxes ---- */

void *jpatcher_getclassfactory(_jpatcher *x)
{
    // No patcher, no namespace and the "box" namespace all share the receiver bound to "#N".
    if (!patcher_is(x) || !x->p_classnamespace || x->p_classnamespace == VEK_SYM("box"))
        return VEK_SYM("#N")->thing;
    symbol *factories = VEK_SYM("jpatcher_classfactory");
    void *f = object_findregistered(factories, x->p_classnamespace);
    if (!f) {
        f = object_new(VEK_SYM("nobox"), factories, x->p_classnamespace, nullptr);
        // Registered under its namespace, so one factory is made at the first request and later
        // requests find it.
        if (f)
            object_register(factories, x->p_classnamespace, f);
    }
    return f;
}

t_vek_err jpatcher_newobject(_jpatcher *x, symbol *, long argc, atom *argv, atom *result)
{
    if (!patcher_is(x) || argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    symbol *P = VEK_SYM("#P");
    void *savedP = P->thing;
    // Code run during the making finds its patcher through "#P". The old binding is kept because
    // making a box can load another patcher, which comes through here again and must hand the
    // outer one back.
    P->thing = x;
    short savedpath = path_getdefault();
    short path = (short)x->p_path;
    // A patcher without a path of its own and without a creation parent looks for files from the
    // application's folder.
    if (!path && !x->p_creationparent)
        path = path_getapppath();
    path_setdefault(path, 0);
    // From the binding of "#P" to the restoring lines at the end there must be no return, or the
    // suspended loadbangs, the path and "#P" would stay changed.
    loadbang_suspend();
    t_vek_err err = VEK_ERR_NONE;
    void *o = nullptr;
    if (atomisdictionary(argv)) {
        _dictionary *d = (_dictionary *)argv[0].a_w.w_obj;
        // Both {"box": {...}} and the bare inner record are accepted.
        if (_dictionary *inner = dict_dict(d, "box"))
            d = inner;
        o = dict_sym(d, "vekclass") ? make_from_dictionary(x, d) : nullptr;
        // A record that names a class counts as success even if no object came of it, so callers
        // that need the box must look at the result atom.
        err = dict_sym(d, "vekclass") ? (t_vek_err)VEK_ERR_NONE : (t_vek_err)VEK_ERR_GENERIC;
    } else if (argv[0].a_type == ATOM_SYM) {
        o = typedmess(x, argv[0].a_w.w_sym, argc, argv);
        err = o ? (t_vek_err)VEK_ERR_NONE : (t_vek_err)VEK_ERR_GENERIC;
    } else
        err = VEK_ERR_GENERIC;
    // Remembering the object, logging it and hiding it all depend on the caller passing a result
    // atom; without one the object is made but none of these happen.
    if (result) {
        atom_setobj(result, o);
        if (o) {
            x->p_lastcreated = (object *)o;
            // Only an immediate repeat is kept out of the log; an object entered earlier, with
            // others after it, would be entered again.
            if (x->p_newobjlog && linklist_last(x->p_newobjlog, nullptr) != o)
                linklist_append(x->p_newobjlog, o);
            if (x->p_hiddencreation && jbox_is(o))
                jbox_set_hidden((_jbox *)o, 1);
        }
    }
    loadbang_resume();
    P->thing = savedP;
    path_setdefault(savedpath, 0);
    return err;
}

_jbox *newobject_fromboxtext(_jpatcher *x, const char *text)
{
    if (!patcher_is(x) || !text)
        return nullptr;
    std::string dtext;
    if (std::strncmp(text, "newobj", 6) == 0) {
        // The text already carries its class name, so only the key is put before it: "newobj @text
        // foo" becomes "@vekclass newobj @text foo".
        dtext = std::string("@vekclass ") + text;
        if (dtext.size() > 4095)
            dtext.resize(4095);
    } else {
        // Plain box text becomes one quoted value, so spaces and "@" in it stay text: print "a"
        // turns into @vekclass newobj @text "print \"a\"". The loop stops at 4094 characters to
        // leave room for the closing quote within 4095.
        dtext = "@vekclass newobj @text \"";
        for (const char *p = text; *p && dtext.size() < 4094; p++) {
            if (*p == '"' || *p == '\\') {
                // A backslash and the character it protects go in together or not at all. Cut
                // between them, the backslash would escape the closing quote and leave the value
                // open.
                if (dtext.size() + 2 > 4094)
                    break;
                dtext += '\\';
            }
            dtext += *p;
        }
        dtext += '"';
    }
    return newobject_fromrecord(x, dictionary_fromtext(dtext.c_str()));
}

// The formatted text is read as dictionary text, so a string argument with spaces or quotes has to
// be quoted by the format or the caller.
_jbox *newobject_sprintf(_jpatcher *x, const char *fmt, ...)
{
    if (!patcher_is(x) || !fmt)
        return nullptr;
    va_list args;
    va_start(args, fmt);
    _dictionary *d = dictionary_vsprintf(fmt, args);
    va_end(args);
    return newobject_fromrecord(x, d);
}

long jnewobj_stdargs(_dictionary *d, symbol *classname, long argc, atom *argv)
{
    if (!d)
        return 0;
    if (classname == VEK_SYM("newobj"))
        dictionary_appendlong(d, VEK_SYM("donewobj"), 1);
    if (argc >= 3) {
        // The first three arguments are x, y and width. The height is left at 0, as this form of
        // the arguments has none.
        _rect r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), 0};
        dictionary_appendtrect(d, VEK_SYM("patching_rect"), &r);
    }
    // Null when "#P" is bound to something else; the line count below is then 0.
    _jpatcher *p = patcher_is(VEK_SYM("#P")->thing) ? (_jpatcher *)VEK_SYM("#P")->thing : nullptr;
    if (argc >= 4) {
        // The fourth argument packs two 16-bit numbers, the font number above the size: 196620 is
        // 3 * 65536 + 12, which is font 3 at size 12. The size is passed by address, so the font
        // lookup may change it before it is stored.
        long packed = (long)atom_getlong(argv + 3);
        short size = (short)(packed & 0xFFFF);
        symbol *name = nullptr;
        jpatcher_getboxfont(p, (short)(packed >> 16), &size, &name);
        if (name)
            dictionary_appendsym(d, VEK_SYM("fontname"), name);
        dictionary_appendfloat(d, VEK_SYM("fontsize"), size);
        dictionary_appendlong(d, VEK_SYM("linecount"), p ? p->p_linecount : 0);
    }
    if (argc > 4) {
        // Everything from the fifth argument on is the box text, turned back from atoms into one
        // string. The symbol keeps its own copy, so the handle can be freed right after.
        atombuf *ab = atombuf_new(argc - 4, argv + 4);
        t_handle h = sysmem_newhandle(0);
        long length = 0;
        if (ab && h && atombuf_totext(ab, h, &length) == VEK_ERR_NONE)
            dictionary_appendsym(d, VEK_SYM("text"), gensym(*h));
        if (h)
            sysmem_freehandle(h);
        atombuf_free(ab);
    }
    return 0;
}

void jpatcher_forceboxname(_jpatcher *x, _jbox *box, symbol *name)
{
    if (!patcher_is(x) || !box || !name)
        return;
    // The present holder loses the name before the box takes it, so two boxes do not claim it at
    // once. A box that already holds the name is not cleared first.
    if (_jbox *holder = jpatcher_getnamedbox(x, name))
        if (holder != box)
            jbox_set_varname(holder, VEK_SYM(""));
    jbox_set_varname(box, name);
}

void jpatcher_beginlognewobjects(_jpatcher *x)
{
    // A log already running is kept with its entries, so nested calls share one log and the first
    // end closes it for all of them.
    if (patcher_is(x) && !x->p_newobjlog) {
        x->p_newobjlog = linklist_new();
        // The log refers to the objects without owning them.
        linklist_flags(x->p_newobjlog, LINKLIST_FLAG_REFERENCE);
    }
}

// The array is allocated for the caller, who frees it with sysmem_freeptr; the objects in it stay
// with the patcher. Both outputs are cleared first, so after an error they read as empty. No log
// and an empty log are both errors.
t_vek_err jpatcher_getnewobjects(_jpatcher *x, long *count, atom **objects)
{
    if (!count || !objects)
        return VEK_ERR_GENERIC;
    *count = 0;
    *objects = nullptr;
    long n = patcher_is(x) && x->p_newobjlog ? (long)linklist_getsize(x->p_newobjlog) : 0;
    if (n == 0)
        return VEK_ERR_GENERIC;
    *objects = (atom *)sysmem_newptr(n * (long)sizeof(atom));
    if (!*objects)
        return VEK_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < n; i++)
        atom_setobj(*objects + i, linklist_getindex(x->p_newobjlog, i));
    *count = n;
    return VEK_ERR_NONE;
}

long jpatcher_getnewobjectssize(_jpatcher *x)
{
    return patcher_is(x) && x->p_newobjlog ? (long)linklist_getsize(x->p_newobjlog) : 0;
}

void jpatcher_endlognewobjects(_jpatcher *x)
{
    if (patcher_is(x) && x->p_newobjlog) {
        // Drops the list alone and leaves the logged objects as they are.
        linklist_chuck(x->p_newobjlog);
        x->p_newobjlog = nullptr;
    }
}

void *jpatcher_getnextobexprototype(void) { return VEK_SYM("##nextobexprototype##")->thing; }

// There is one slot for the whole program, kept on a symbol. The previous value is returned so
// that a caller can put it back when done.
void *jpatcher_setnextobexprototype(void *table)
{
    symbol *s = VEK_SYM("##nextobexprototype##");
    void *previous = s->thing;
    s->thing = table;
    return previous;
}

void *jpatcher_makejuibogus(_jpatcher *x, symbol *classname, _dictionary *d)
{
    if (!patcher_is(x) || !classname)
        return nullptr;
    // Works on a copy because "#P" and "realclass" are added for the constructor and must not show
    // up in the caller's record.
    _dictionary *copy = d ? (_dictionary *)object_clone(d) : dictionary_new();
    if (!copy)
        return nullptr;
    atom a;
    dictionary_appendobject_flags(copy, VEK_SYM("#P"), (object *)x, DICTIONARY_FLAG_NOFREE);
    dictionary_appendsym(copy, VEK_SYM("realclass"), classname);
    atom_setobj(&a, copy);
    void *o = object_new_typed(VEK_SYM("box"), VEK_SYM("juibogus"), 1, &a);
    // Removed before the copy is freed, so that freeing the copy has no hold on the patcher.
    dictionary_chuckentry(copy, VEK_SYM("#P"));
    object_free(copy);
    if (o && !jbox_is(o)) {
        /* a placeholder that is no box cannot stand in the patcher */
        object_free(o);
        o = nullptr;
    }
    if (o) {
        ((_jbox *)o)->b_bogus = 1;
        object_error(o, str_tr("%s: no such object"), classname->name);
    }
    return o;
}

void jpatcher_deleteobj(_jpatcher *x, _jbox *box)
{
    // A box of another patcher is refused, so a stray pointer to one cannot remove it through this
    // patcher.
    if (!patcher_is(x) || !jbox_is(box) || box->b_patcher != x)
        return;
    atom av[2];
    atom_setsym(av, VEK_SYM("free"));
    atom_setobj(av + 1, box);
    // The notice is handed over before the free, while the box it names still exists.
    patcher_defer(x, (method)jpatcher_doboxnotify, VEK_SYM("free"), 2, av);
    object_free(box);
}

_jbox *jpatcher_boxfromatom(_jpatcher *x, const atom *a)
{
    if (!a)
        return nullptr;
    // This test has to come before the plain object test: a dictionary is an object atom too and
    // would otherwise be looked up as if it were the box itself.
    if (atomisdictionary(a)) /* a moniker, as recorded edits name boxes */
        return jpatcher_getjboxfromobj(x, jpatcher_objectformoniker(x, a->a_w.w_obj));
    if (a->a_type == ATOM_OBJ)
        return jpatcher_getjboxfromobj(x, a->a_w.w_obj);
    if (a->a_type == ATOM_SYM)
        return jpatcher_getboxfromid(x, a->a_w.w_sym);
    return nullptr;
}

t_vek_err jpatcher_remove(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 1 || g_msg_debug_intraceloop)
        return VEK_ERR_GENERIC;
    // Each argument is resolved just before its box is deleted, not all of them in advance, so
    // removals made earlier in the loop are taken into account. Arguments that name no box are
    // skipped and the call still reports success.
    for (long i = 0; i < argc; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, argv + i))
            jpatcher_deleteobj(x, b);
    return VEK_ERR_NONE;
}

/* ---- showing ---- */

void *jpatcher_makeview(_jpatcher *x, void *parentview)
{
    if (!patcher_is(x))
        return nullptr;
    atom args[2];
    atom_setobj(args, x);
    atom_setobj(args + 1, parentview);
    // Without a parent only one argument is passed, so the view's constructor sees an absent
    // parent and not a null one.
    return object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), parentview ? 2 : 1, args);
}

void *jpatcher_vis_imp(_jpatcher *x, long check)
{
    if (!patcher_is(x))
        return nullptr;
    long windows = 0, n = linklist_getsize(x->p_views);
    // Only views that own a window count, so a patcher shown merely inside another view still gets
    // a window of its own here.
    for (long i = 0; i < n; i++)
        if (object_attr_getlong(linklist_getindex(x->p_views, i), VEK_SYM("viewownswindow")))
            windows++;
    if (!windows)
        jpatcher_makeview(x, nullptr);
    /* "window" messages that came before there was a window */
    jpatcher_flushpendingwindow(x, jpatcher_getfirstview(x));
    if (check) {
        // Counted again because a view may just have been made, and the new one needs the check as
        // well.
        n = linklist_getsize(x->p_views);
        for (long i = 0; i < n; i++) {
            void *v = linklist_getindex(x->p_views, i);
            void *owner = object_attr_getobj(v, VEK_SYM("owner"));
            bool tarn = object_valid(owner) && object_classname(owner) == VEK_SYM("tarnowner");
            // Views that inhibit the bounds constraints are left where they are, except those
            // whose owner is a "tarnowner", which are moved regardless.
            if (tarn || !object_attr_getlong(v, VEK_SYM("inhibitosboundsconstraints")))
                object_method(v, VEK_SYM("moveifoffdisplay"));
        }
    }
    jpatcher_patchernotify(x, VEK_SYM("vis"));
    return linklist_getindex(x->p_views, 0);
}

void *jpatcher_vis(_jpatcher *x) { return jpatcher_vis_imp(x, 1); }

/* ---- accessors by attribute ---- */

char jpatcher_get_locked(_jpatcher *x) { return x ? object_attr_getchar(x, VEK_SYM("locked")) : 0; }
// Goes through the attribute and not the field, as most accessors here do, so whatever setter the
// attribute has is run. Only null is caught: the type of x is not checked.
t_vek_err jpatcher_set_locked(_jpatcher *x, char c) { return x ? object_attr_setchar(x, VEK_SYM("locked"), c) : (t_vek_err)VEK_ERR_GENERIC; }
char jpatcher_get_presentation(_jpatcher *x) { return x ? object_attr_getchar(x, VEK_SYM("presentation")) : 0; }
t_vek_err jpatcher_set_presentation(_jpatcher *x, char c)
{
    return x ? object_attr_setchar(x, VEK_SYM("presentation"), c) : (t_vek_err)VEK_ERR_GENERIC;
}
char jpatcher_get_noedit(_jpatcher *x) { return x ? object_attr_getchar(x, VEK_SYM("noedit")) : 0; }
char jpatcher_get_bglocked(_jpatcher *x) { return x ? object_attr_getchar(x, VEK_SYM("bglocked")) : 0; }
t_atom_long jpatcher_get_count(_jpatcher *x) { return x ? object_attr_getlong(x, VEK_SYM("count")) : 0; }
void *jpatcher_get_box(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("box")) : nullptr; }
void *jpatcher_get_firstobject(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("firstobject")) : nullptr; }
void *jpatcher_get_lastobject(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("lastobject")) : nullptr; }
void *jpatcher_get_firstline(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("firstline")) : nullptr; }
void *jpatcher_get_firstview(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("firstview")) : nullptr; }
void *jpatcher_get_controller(_jpatcher *x) { return x ? object_attr_getobj(x, VEK_SYM("controller")) : nullptr; }
symbol *jpatcher_get_title(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("title")) : nullptr; }
t_vek_err jpatcher_set_title(_jpatcher *x, symbol *s) { return x ? object_attr_setsym(x, VEK_SYM("title"), s) : (t_vek_err)VEK_ERR_GENERIC; }
symbol *jpatcher_get_name(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("name")) : nullptr; }
symbol *jpatcher_get_filename(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("filename")) : nullptr; }
symbol *jpatcher_get_vekclass(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("vekclass")) : nullptr; }
symbol *jpatcher_get_parentclass(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("parentclass")) : nullptr; }
t_vek_err jpatcher_get_rect(_jpatcher *x, _rect *r) { return object_attr_get_rect(x, VEK_SYM("rect"), r); }
t_vek_err jpatcher_set_rect(_jpatcher *x, const _rect *r) { return object_attr_set_rect(x, VEK_SYM("rect"), r); }

t_vek_err jpatcher_get_gridsize(_jpatcher *x, double *gx, double *gy)
{
    double v[2];
    // Both numbers must arrive, otherwise neither output is written. Either output pointer may be
    // null when the caller wants just one of them.
    if (!x || object_attr_getdouble_array(x, VEK_SYM("gridsize"), 2, v) != 2)
        return VEK_ERR_GENERIC;
    if (gx)
        *gx = v[0];
    if (gy)
        *gy = v[1];
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_set_gridsize(_jpatcher *x, double gx, double gy)
{
    double v[2] = {gx, gy};
    return x ? object_attr_setdouble_array(x, VEK_SYM("gridsize"), 2, v) : (t_vek_err)VEK_ERR_GENERIC;
}

symbol *jpatcher_get_default_fontname(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("fontname")) : nullptr; }
float jpatcher_get_default_fontsize(_jpatcher *x) { return x ? (float)object_attr_getfloat(x, VEK_SYM("fontsize")) : 0; }
long jpatcher_get_default_fontface(_jpatcher *x) { return x ? (long)object_attr_getlong(x, VEK_SYM("fontface")) : 0; }
long jpatcher_get_currentfileversion(void) { return 1; }
// Reads the field directly and checks that x really is a patcher, unlike the neighbours that go by
// attribute.
char jpatcher_get_outletsdisabled(_jpatcher *x) { return patcher_is(x) ? x->p_outletsdisabled : 0; }
void jpatcher_set_outletsdisabled(_jpatcher *x, char c)
{
    if (patcher_is(x))
        x->p_outletsdisabled = c;
}

t_vek_err object_attr_get_rect(void *o, symbol *name, _rect *r)
{
    atom av[4];
    if (!r)
        return VEK_ERR_GENERIC;
    t_vek_err err = patcher_attr_getatoms(o, name, 4, av);
    // On an error the rectangle keeps its old contents, so the result should be checked before r
    // is read.
    if (err == VEK_ERR_NONE) {
        r->x = atom_getfloat(av), r->y = atom_getfloat(av + 1);
        r->width = atom_getfloat(av + 2), r->height = atom_getfloat(av + 3);
    }
    return err;
}

t_vek_err object_attr_set_rect(void *o, symbol *name, const _rect *r)
{
    if (!o || !name || !r)
        return VEK_ERR_GENERIC;
    atom av[4];
    // The attribute's order is x, y, width, height, and object_attr_get_rect must read it back in
    // the same order.
    atom_setfloat(av, r->x), atom_setfloat(av + 1, r->y);
    atom_setfloat(av + 2, r->width), atom_setfloat(av + 3, r->height);
    return object_attr_setvalueof(o, name, 4, av);
}

// Errors from the setter are dropped; call object_attr_set_rect where the outcome matters.
void object_attr_set_xywh(void *o, symbol *name, double x, double y, double w, double h)
{
    if (!o || !name)
        return;
    _rect r = {x, y, w, h};
    object_attr_set_rect(o, name, &r);
}

VEK_END_C

void jpatcher_create_messages(vekclass *c)
{
    // ATOM_GIMMEBACK is what supplies the result atom in the last parameter of jpatcher_newobject.
    // Registered as ATOM_GIMME the method would be called without it.
    class_addmethod(c, (method)jpatcher_newobject, "newobject", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)jpatcher_remove, "remove", ATOM_GIMME, 0);
    // ATOM_CANT means the arguments are not checked against types, so C callers of these messages
    // must pass exactly what the functions declare.
    class_addmethod(c, (method)jpatcher_deleteobj, "deleteobj", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_vis, "vis", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_makeview, "makeview", ATOM_CANT, 0);
}
